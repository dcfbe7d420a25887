// What a board holds of its league between runs, and the rules that change
// it: newer wins for the roster, the table and the member list; a throw or a
// news line is applied once, known by its id; every packet carries a
// sequence number of its link, the receiver acknowledges what it applied, and
// the sender keeps each packet until then and sends it again when it waits
// too long. Pure: no files, no clock of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "league/config.h"
#include "league/game_link.h"
#include "league/packet.h"

namespace league {

// Sequence numbers held small: every one up to `upto`, and the others.
struct SeqSet {
  int64_t upto = 0;
  std::set<int64_t> also;
  bool Has(int64_t n) const { return n <= upto || also.count(n); }
  void Add(int64_t n);
  // Everything below n counts as held.
  void Below(int64_t n);
  bool operator==(const SeqSet&) const = default;
};

struct Pending {
  int64_t seq = 0;
  std::string name;     // the file's name in the spool
  int64_t written = 0;  // when it was last put in the outbound
  int tries = 1;
  bool operator==(const Pending&) const = default;
};

// This board and one peer: a member and the hub.
struct Link {
  int64_t next_seq = 1;
  SeqSet received;  // the peer's packets taken here
  bool ack_owed = false;
  int64_t last_heard = 0;  // when the last good packet from the peer was read
  std::vector<Pending> pending;
  std::vector<Record> outbox;  // waiting for the next packet
  int64_t table_sent = 0;      // the hub: the table version last sent
  int64_t members_sent = 0;    // the hub: the member list version last sent
  bool season_owed = false;    // the hub: the season's start not yet sent
};

// Who holds a slot as the league knows it: a slot whose player changed gets
// a fresh id, so a newcomer never inherits another's throws.
struct SlotId {
  std::string id, alias, real_name;
  bool operator==(const SlotId&) const = default;
};

inline constexpr size_t kNewsKept = 100;

struct State {
  int season = 1;
  std::map<int, Link> links;
  std::map<int, SlotId> slots;
  int64_t next_player = 1, next_throw = 1, next_news = 1;
  int64_t roster_version = 0;
  std::vector<PlayerEntry> roster_sent;
  int64_t table_version = 0;
  std::map<int, Roster> table;            // by member
  std::map<int, int64_t> table_changed;   // the hub: member -> table version of its last change
  MemberList members;
  std::map<int64_t, Prices> price_versions;  // every member list's prices this season
  std::map<int, SeqSet> throws_seen, news_seen;  // by the board that wrote them
  std::deque<News> news;                  // the latest, oldest first
};

// The packet's file name: never the same twice in a league, as binkd drops a
// second file of a name it already has.
std::string PacketName(const Config& c, int season, int to, int64_t seq, int tries);

// This board's live players as the league sees them; a member queues its
// roster for the hub when it changed, the hub enters its own in the table.
void TakeRoster(State& s, const Config& c, const std::vector<LivePlayer>& live, int64_t now);
// The hub: the member list and the league's prices, a new version when they changed.
void TakeMemberList(State& s, const Config& c, const Prices& prices);
// The league id of the player in a slot (a fresh one when the slot's player changed).
std::string PlayerId(State& s, const Config& c, int slot, const std::string& alias, const std::string& real_name);
// A throw made on this board at another board's player, its points counted
// with the prices of the member list held (s.members) unless it names
// another (t.prices): its id given here, queued towards the target's board.
// Returns the id.
std::string QueueThrow(State& s, const Config& c, Throw t);

// The packets due now, one per link at most: what waits in the outboxes,
// the hub's table, member list and season start, and owed acknowledgements.
// The packets that need an acknowledgement are entered as pending under
// their names.
std::vector<Packet> PacketsDue(State& s, const Config& c, int64_t now);

// kFutureSeason: a member's packet of a season the hub has not begun.
enum class Taken { kApplied, kDuplicate, kOldSeason, kFutureSeason };

struct Receipt {
  Taken taken = Taken::kApplied;
  bool new_season = false;
  std::vector<std::string> acknowledged;  // names of this board's packets the peer has
  std::vector<std::string> notes;         // for the log: relays
  std::vector<Throw> to_land;             // throws at this board's players
};

// Applies a packet the reader accepted. A packet seen before is applied no
// more but acknowledged again; one of an older season is not applied. The
// throws at this board's players are handed back for LandThrows, so a run
// lands all of its packets' throws in one hold of the player file.
Receipt Receive(State& s, const Config& c, const Packet& p, int64_t now);

// Lands throws on this board's players through the game and writes the news
// of each; returns the news lines.
std::vector<std::string> LandThrows(State& s, const Config& c, GameLink& game, const std::vector<Throw>& throws,
                                    int64_t now);

// Starts a season: every link, table and seen id of the old one is dropped;
// players keep their league ids.
void StartSeason(State& s, const Config& c, int season);

// The prices throws' points are checked with: every member list of the
// season, as this board has it. A board whose prices changed meanwhile
// still counts alike, as each throw names the list it was counted with.
PriceBook CheckPrices(const State& s, const Config& c);

// One line of the league's standings: every member's players by score.
struct Standing {
  int position = 0;
  std::string alias;
  int member = 0;
  std::string bbs;
  int32_t score = 0;
  bool alive = true;
};

// The table as held here, best score first (equal scores by alias, then board).
std::vector<Standing> Standings(const State& s, const Config& c);

}  // namespace league
