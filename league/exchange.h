// A game directory's league at work: its state held under the league's lock
// while a run lasts, and the runs themselves: out (write what is due into
// binkd's outbound), in (read binkd's inbound), reset (the hub's new season)
// and the status a sysop reads.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "league/config.h"
#include "league/game_link.h"
#include "league/state.h"

namespace league {

// The league's own files in the game directory: state, lock, kept copies of
// packets not yet acknowledged, and the log.
inline constexpr char kLeagueDir[] = "league";

class Board {
 public:
  // Loads league.cfg (throws std::runtime_error when it is missing or bad),
  // takes the league lock (waiting for another run) and loads the state.
  explicit Board(const std::string& game_dir);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const Config& config() const { return config_; }
  State& state() { return state_; }
  const std::string& game_dir() const { return dir_; }
  std::string Path(const std::string& name) const;  // in the league's own directory

  // Writes the state (and the season line of league.cfg when it moved on),
  // then drops kept copies no longer pending.
  void Save();
  // Lines in league/league.log, each stamped with `now` and the run's name,
  // written at once.
  void Log(int64_t now, const std::string& run, const std::vector<std::string>& lines);

 private:
  std::string dir_;
  Config config_;
  State state_;
  int lock_ = -1;
};

// What a run did, one line each, as written to the log.
using Lines = std::vector<std::string>;

Lines Out(Board& b, GameLink& game, int64_t now);
// Reads the inbound; what it owes (acknowledgements, relays, the table)
// leaves with the next Out.
Lines In(Board& b, GameLink& game, int64_t now);
// The hub only: a new season for the whole league.
Lines Reset(Board& b, int64_t now);
// Records a throw made on this board (its id, thrower id and prices are
// given here), counted with b.state().members.prices against a player of
// b.state().table; for the door, which then writes it out with Out. The
// league's lock comes before the player file's: never build a Board while
// holding a PlayerFile. Throws std::runtime_error before the hub's member
// list has come.
std::string RecordThrow(Board& b, GameLink& game, int thrower_slot, const Throw& t, int64_t now);

struct MemberStatus {
  int id = 0;
  std::string name, address;
  bool link = false;            // this board exchanges packets with it
  int64_t last_heard = 0;       // a link: its last good packet; others: their roster in the table
  int pending = 0;              // packets waiting for its acknowledgement
  int64_t oldest_pending = 0;   // when the oldest of them was written
  int players = 0;              // in the league table
  bool healthy = true;
  std::string trouble;          // why not
};

struct Status {
  int league = 0;
  std::string name;
  int season = 0;
  int me = 0, hub = 0;
  std::vector<MemberStatus> members;
  int bad = 0;  // files in bad/
  int64_t table_version = 0;
  bool healthy = true;
};

Status GetStatus(Board& b, int64_t now);

}  // namespace league
