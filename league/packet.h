// A league packet: one file that travels one link (a member and the hub).
// The first line names the format, the second is the JSON body (a header and
// the records), the last is the HMAC-SHA-256 tag of everything before it,
// made with the link's key:
//   ZOLT-LEAGUE-PACKET 1
//   {"format":1,"league":7,"season":1,"from":2,"to":1,"seq":5,...,"records":[...]}
//   HMAC-SHA256 <64 hex digits>
// Texts are UTF-8; aliases are the game's, converted from the PC character set.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "league/config.h"
#include "league/key.h"

namespace league {

inline constexpr char kPacketMagic[] = "ZOLT-LEAGUE-PACKET 1\n";
inline constexpr int kFormat = 1;
inline constexpr size_t kMaxPacketBytes = 16 * 1024 * 1024;
inline constexpr size_t kMaxAlias = 20;      // the player file's width
inline constexpr size_t kMaxBbsName = kMaxBbsNameChars;
inline constexpr size_t kMaxNews = 200;
inline constexpr int kMaxPlayers = 60;       // a game's slots
inline constexpr int kMaxCount = 32767;      // a visit holds at most this many pies of a kind
inline constexpr int kSettingCount = 9;      // prices, hit points, miss points of kinds 1..3

// The prices and points every board counts a throw with: the hub's.
using Prices = std::array<int, kSettingCount>;

// Ids that never repeat in a league: "MEMBER.N", N counted by that member.
std::string MakeId(int member, int64_t n);
std::optional<std::pair<int, int64_t>> SplitId(std::string_view id);

struct PlayerEntry {
  std::string id;
  std::string alias;
  int32_t score = 0;
  int eaten = 0;  // percent
  bool alive = true;
  bool operator==(const PlayerEntry&) const = default;
};

// A member's live players; a newer version replaces an older.
struct Roster {
  int member = 0;
  int64_t version = 0;
  int64_t time = 0;  // when the member took it (seconds since 1970)
  std::vector<PlayerEntry> players;
  bool operator==(const Roster&) const = default;
};

// Pies thrown at another board's player; the thrower's board rolled them.
struct Throw {
  std::string id;  // the thrower's board's id
  std::string thrower_id, thrower_alias;
  int target_member = 0;
  std::string target_id, target_alias;
  int kind = 1;
  int count = 0;
  int hits = 0;
  int points = 0;  // what the target loses
  int64_t prices = 0;  // the version of the member list whose prices counted it
  int64_t time = 0;
  bool operator==(const Throw&) const = default;
};

struct News {
  std::string id;  // the board's that wrote it
  std::string text;
  int64_t time = 0;
  bool operator==(const News&) const = default;
};

// The hub's league table: the rosters changed since the version the
// receiver was last sent.
struct Table {
  int64_t version = 0;
  std::vector<Roster> rosters;
  bool operator==(const Table&) const = default;
};

struct MemberEntry {
  int id = 0;
  std::string address;
  std::string name;
  bool operator==(const MemberEntry&) const = default;
};

// The hub's member list with the league's prices and points.
struct MemberList {
  int64_t version = 0;
  std::vector<MemberEntry> members;
  Prices prices{};
  bool operator==(const MemberList&) const = default;
};

// The sender's packets on this link the receiver has applied: every one up
// to `upto`, and those in `also`.
struct Ack {
  int64_t upto = 0;
  std::vector<int64_t> also;
  bool operator==(const Ack&) const = default;
};

struct SeasonStart {
  int season = 0;
  bool operator==(const SeasonStart&) const = default;
};

using Record = std::variant<Roster, Throw, News, Table, MemberList, Ack, SeasonStart>;

struct Packet {
  int league = 0;
  int season = 0;
  int from = 0;
  int to = 0;
  int64_t seq = 0;
  int64_t time = 0;
  // Every packet of the sender below this needs no acknowledgement any more
  // (acknowledged, or holding acknowledgements only).
  int64_t floor = 1;
  std::vector<Record> records;
  bool operator==(const Packet&) const = default;
};

// Packets of acknowledgements only are never acknowledged themselves.
bool NeedsAck(const Packet& p);

// Rosters already written, by member and version: the hub sends the same
// table to every member, and writing it once is most of a busy day's work.
// Valid while the table it was made from does not change.
using RosterTexts = std::map<std::pair<int, int64_t>, std::string>;

// The file's bytes, tagged with the link's key.
std::string WritePacket(const Packet& p, const Key& key, RosterTexts* rosters = nullptr);

// What the reader found: the packet, or why the file is refused.
struct ReadResult {
  std::optional<Packet> packet;
  std::string reason;
};

// The league's prices by the version of the member list that carried them,
// as this board knows them. A member knows only the versions the hub sent;
// a throw counted with another one comes from the hub, which checked it.
struct PriceBook {
  std::map<int64_t, Prices> versions;
  bool unknown_ok = false;
};

// Starts like a league packet (the inbound holds other mail too).
bool LooksLikePacket(std::string_view first_bytes);

// Checks everything that needs no state: the form, the league, the sender
// and addressee, the tag with the link's key, and every value's range; the
// points of a throw against the prices it was counted with, when given; and
// that it is not of a season before `season` (when given), whose prices and
// players are gone.
ReadResult ReadPacket(std::string_view bytes, const Config& config, const PriceBook* prices, int season = 0);

// The points a throw of `hits` pies of `kind` takes from its target: the
// thrower's board caps a huge throw's damage as the game does.
int ThrowPoints(const Prices& prices, int kind, int hits);

}  // namespace league
