/*
 * Ranks the game's player slots by listing score in the door's own order and numbers each listed
 * player with its place.
 */
#include "admin/roster.h"

#include <utility>

namespace admin {

std::vector<Ranked> ScoreOrder(const Slots& slots) {
  // Entries 1 to kSlots are used and entry 0 stays unused, matching the slots' numbering.
  std::array<Ranked, zolt::kSlots + 1> table{};
  for (int i = 1; i <= zolt::kSlots; ++i) {
    const zolt::PlayerRecord& r = slots[i];
    const bool free = zolt::TrimTrailing(r.RealName) == "NONE";
    // The score is narrowed to 16 bits, and a free slot's -30000 sorts it after any real score
    // above that.
    table[i] = {0, i, free ? int16_t{-30000} : static_cast<int16_t>(r.Score)};
  }
  // The same visiting order as the door's sort: it decides where equal scores go.
  for (int i = 1; i <= zolt::kSlots; ++i)
    for (int j = 1; j <= zolt::kSlots; ++j)
      if (table[i].shown_score > table[j].shown_score) std::swap(table[i], table[j]);
  std::vector<Ranked> listed;
  for (int i = 1; i <= zolt::kSlots; ++i) {
    if (zolt::TrimTrailing(slots[table[i].slot].Alias) == "NONE") continue;
    // The position is the place in the sorted table, so a skipped alias leaves a gap: if place 3
    // is skipped, the listed positions are 1, 2 and 4.
    table[i].position = i;
    listed.push_back(table[i]);
  }
  return listed;
}

}  // namespace admin
