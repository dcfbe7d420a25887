// The league's way into this game's files: the live players, the prices in
// force and the landing of other boards' throws (with a notice kept for the
// victim's next visit and a line in the day's log), all through the game's
// own file code and its player-file lock (in the current directory, as the
// rest of the game).
#pragma once

#include "league/game_link.h"

namespace zolt {

class LeagueLink : public league::GameLink {
 public:
  std::vector<league::LivePlayer> Roster() override;
  league::Prices BoardPrices() override;
  std::vector<league::Landed> Land(const std::vector<league::Damage>& damages) override;
};

}  // namespace zolt
