#include "game/league_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "core/clock.h"
#include "core/cp437.h"
#include "game/commands.h"
#include "game/files.h"
#include "game/league_play.h"

namespace zolt {

namespace {

constexpr int32_t kToastLine = -10000;

std::string Utf8(const std::string& field) { return core::Cp437ToUtf8(TrimTrailing(field)); }

bool Alive(const PlayerRecord& r) { return r.DeadMark == 0 && r.Score >= kToastLine; }

}  // namespace

std::vector<league::LivePlayer> LeagueLink::Roster() {
  std::vector<league::LivePlayer> live;
  PlayerFile file;
  for (int slot = 1; slot <= kSlots; ++slot) {
    const PlayerRecord r = file.Read(slot);
    if (TrimTrailing(r.Alias) == "NONE") continue;
    live.push_back({slot, Utf8(r.Alias), Utf8(r.RealName), r.Score,
                    std::clamp<int>(r.EatenPercent, 0, 100), Alive(r)});
  }
  return live;
}

league::Prices LeagueLink::BoardPrices() {
  std::array<uint8_t, kRecordSize> record{};
  // The nodes read the settings without a lock; they are replaced whole.
  const int fd = open(kSettingsFile, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (read(fd, record.data(), record.size()) < 0) record.fill(0);
    close(fd);
  }
  const std::array<int16_t, kSettingCount> stored = DecodeSettings(record);
  league::Prices prices{};
  for (size_t i = 0; i < prices.size(); ++i) prices[i] = stored[i] > 0 ? stored[i] : kSettingDefaults[i];
  return prices;
}

namespace {

std::string DayOf(int64_t t) { return core::TimeStampText(t, "%y%m%d"); }

}  // namespace

std::vector<league::Landed> LeagueLink::Land(const std::vector<league::Damage>& damages) {
  std::vector<league::Landed> out;
  std::vector<LeagueHit> notices;
  std::vector<DayLogEntry> logged;
  std::string today;
  {
    PlayerFile file;
    for (const league::Damage& d : damages) {
      PlayerRecord victim = file.Read(d.slot);
      if (TrimTrailing(victim.Alias) == "NONE" || Utf8(victim.Alias) != d.alias ||
          Utf8(victim.RealName) != d.real_name) {
        out.push_back({league::Landing::kGone, 0});
        continue;
      }
      if (!Alive(victim)) {
        out.push_back({league::Landing::kDead, 0});
        continue;
      }
      // The rule of a visit's own throws: a blow that would take the score
      // past -20000 lands nothing.
      int points = d.points;
      if (static_cast<int64_t>(victim.Score) - points < -20000) points = 0;
      victim.Score = Clamp32(static_cast<int64_t>(victim.Score) - points);
      file.Write(d.slot, victim);
      out.push_back({league::Landing::kLanded, points});
      if (points > 0) {
        notices.push_back({d.slot, d.real_name, d.thrower, d.bbs, d.hits, points});
        logged.push_back({LeagueLogName(ScreenText(d.thrower), d.bbs), TrimTrailing(victim.Alias), Clamp16(points)});
        today = DayOf(d.time);
      }
    }
    // Held with the player file, so a visit starting now finds the hit and
    // its notice together.
    AppendLeagueHits(notices);
  }
  // The day's report lists hits from other BBSes among this board's own.
  if (!logged.empty()) WriteLogEntries(today, logged);
  return out;
}

}  // namespace zolt
