// The players in the order the game lists them.
#pragma once

#include <cstdint>
#include <vector>

#include "admin/game_dir.h"

namespace admin {

struct Ranked {
  int position = 0;      // the number the game's listing shows
  int slot = 0;
  int16_t shown_score = 0;  // the listing's score: the low 16 bits
};

// The game's own order: its exchange sort on the listing score (a free slot,
// real name "NONE", counts as -30000), so equal scores come out exactly as
// the door lists them. Slots whose alias is "NONE" are left out, as the
// listing leaves them out.
std::vector<Ranked> ScoreOrder(const Slots& slots);

}  // namespace admin
