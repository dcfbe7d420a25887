// What the league needs of the game on this board, reached through this seam
// so the exchange stays below the game: the live players, the board's prices,
// and landing other boards' throws on the player file under its lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "league/packet.h"

namespace league {

struct LivePlayer {
  int slot = 0;
  std::string alias, real_name;  // UTF-8, trailing blanks removed
  int32_t score = 0;
  int eaten = 0;
  bool alive = true;
};

// Points to take from the player in `slot`, if it still holds the player the
// league knows by that alias and real name.
// Who threw is told too, so the victim can hear of it.
struct Damage {
  int slot = 0;
  std::string alias, real_name;
  int points = 0;
  std::string thrower{}, bbs{};  // the thrower's alias and board's name
  int hits = 0;
  int64_t time = 0;  // when it landed (seconds since 1970)
};

enum class Landing { kLanded, kGone, kDead };

struct Landed {
  Landing how = Landing::kGone;
  int points = 0;  // what the player lost
};

class GameLink {
 public:
  virtual ~GameLink() = default;
  virtual std::vector<LivePlayer> Roster() = 0;
  // The prices and points in force on this board (defaults for unset ones).
  virtual Prices BoardPrices() = 0;
  // Lands every damage in one hold of the player-file lock, so a visit in
  // progress keeps them (its save merges score changes made meanwhile).
  virtual std::vector<Landed> Land(const std::vector<Damage>& damages) = 0;
};

}  // namespace league
