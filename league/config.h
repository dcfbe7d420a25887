// league.cfg: which league this game directory belongs to, its members, the
// directories binkd shares with it and the link keys. One setting a line, so a
// sysop can read and edit it; '#' starts a comment.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/address.h"
#include "league/key.h"

namespace league {

inline constexpr char kConfigFile[] = "league.cfg";
inline constexpr int kDefaultResendHours = 48;
inline constexpr size_t kMaxBbsNameChars = 60;

struct Member {
  int id = 0;
  FtnAddress address;
  std::string name;  // the BBS's name, UTF-8
};

struct Config {
  int league = 0;
  std::string name;
  int season = 1;
  int me = 0;
  int hub = 0;
  std::vector<Member> members;
  std::string outbound;   // binkd's outbound for the zone outbound_zone
  int outbound_zone = 0;  // 0: the zone of this member's address
  std::string inbound;    // binkd's (secure) inbound
  std::string spool;      // where packets wait for binkd, which deletes them once sent
  std::map<int, Key> keys;  // a member: its own; the hub: one per other member
  int resend_hours = kDefaultResendHours;

  bool IsHub() const { return me == hub; }
  const Member* Find(int id) const;
  // The key of the link between this board and `peer`, if held.
  const Key* LinkKey(int peer) const;
  // The zone whose outbound is the plain directory name.
  int Zone() const;
};

struct Parsed {
  Config config;
  std::vector<std::string> problems;  // "line N: ...", empty when it parsed
};

Parsed ParseConfig(std::string_view text);
// The file as `zoltadm league init` writes it, with comments for the sysop.
std::string ConfigText(const Config& c);
// The text with its season line set to `season` and every other line kept.
std::string WithSeason(std::string_view text, int season);

// What is wrong with the settings themselves: members listed twice, this
// board or the hub not among the members, a missing key, ...
std::vector<std::string> CheckConfig(const Config& c);
// What the machine says: directories that are missing or that this user
// cannot read or write.
std::vector<std::string> CheckDirectories(const Config& c);

// The game directory's league.cfg; nothing when there is none (the game is
// in no league). Throws std::runtime_error naming the problems of a bad one.
std::optional<Config> LoadConfig(const std::string& game_dir);

}  // namespace league
