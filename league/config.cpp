/*
 * Reads and writes league.cfg, a text with one setting per line, and judges what it says.
 * ParseConfig turns the text into a Config plus "line N:" problems about syntax, bad values and
 * repeats. CheckConfig finds problems that only show across lines, such as duplicate members or
 * keys that do not fit this board's role. CheckDirectories asks the operating system about the
 * directories. LoadConfig runs CheckConfig only after a clean parse and throws with every problem
 * joined; ConfigText writes a file that parses back to the same settings, and WithSeason rewrites
 * just the season line.
 */
#include "league/config.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/text.h"

namespace league {

namespace {

// Nine digits at most keep v below 10^9, inside int, before the range check, which then refuses
// e.g. "0" for a 1-based id.
std::optional<int> Whole(std::string_view t, int lo, int hi) {
  if (t.empty() || t.size() > 9) return std::nullopt;
  int v = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

// The first word and the rest, both trimmed.
std::pair<std::string, std::string> Split(std::string_view line) {
  const std::string t = core::Trim(std::string(line));
  const size_t sp = t.find_first_of(" \t");
  // A one-word line gets an empty rest, which the handlers below report as a missing value or
  // store as empty.
  if (sp == std::string::npos) return {t, ""};
  return {t.substr(0, sp), core::Trim(t.substr(sp + 1))};
}

std::string StripComment(std::string_view line) {
  // Everything from the first '#' is cut, so no value, not even a BBS name, can contain '#'.
  const size_t hash = line.find('#');
  return std::string(hash == std::string_view::npos ? line : line.substr(0, hash));
}

}  // namespace

const Member* Config::Find(int id) const {
  for (const Member& m : members)
    if (m.id == id) return &m;
  return nullptr;
}

const Key* Config::LinkKey(int peer) const {
  // The hub stores one key per member under the peer's id; a member stores only its own key under
  // its own id and links to the hub alone.
  const int link = IsHub() ? peer : me;
  if (!IsHub() && peer != hub) return nullptr;
  const auto k = keys.find(link);
  return k == keys.end() ? nullptr : &k->second;
}

int Config::Zone() const {
  // A zone on the outbound line wins; otherwise this board's own address zone, or 1 when this
  // board is not listed.
  if (outbound_zone != 0) return outbound_zone;
  const Member* m = Find(me);
  return m ? m->address.zone : 1;
}

Parsed ParseConfig(std::string_view text) {
  Parsed p;
  Config& c = p.config;
  // Unlike Config's default of 1, season stays 0 when no season line is given; the missing line is
  // reported below.
  c.season = 0;
  std::istringstream in{std::string(text)};
  std::string raw;
  int n = 0;
  std::set<std::string> seen;
  while (std::getline(in, raw)) {
    ++n;
    // getline keeps the CR of a CR LF line ending, which would otherwise stick to the last value.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::pair<std::string, std::string> split = Split(StripComment(raw));
    const std::string& word = split.first;
    const std::string& rest = split.second;
    if (word.empty()) continue;
    const std::string at = "line " + std::to_string(n) + ": ";
    auto bad = [&](const std::string& why) { p.problems.push_back(at + word + " " + why); };
    const std::string w = core::Lower(word);
    // member and key lines may repeat; any other word seen before is reported and its later value
    // ignored, so the first one stands.
    if (w != "member" && w != "key" && !seen.insert(w).second) {
      bad("is given twice");
      continue;
    }
    if (w == "league") {
      if (auto v = Whole(rest, 1, 65535)) c.league = *v;
      else bad("takes a number from 1 to 65535");
    } else if (w == "name") {
      c.name = rest;
    } else if (w == "season") {
      if (auto v = Whole(rest, 1, 999999)) c.season = *v;
      else bad("takes a number from 1");
    } else if (w == "me" || w == "hub") {
      if (auto v = Whole(rest, 1, 65535)) (w == "me" ? c.me : c.hub) = *v;
      else bad("takes a member id from 1 to 65535");
    } else if (w == "member") {
      const auto [id, tail] = Split(rest);
      // The name is all text after the address, so it may hold spaces, as in "Beta's Place".
      const auto [address, name] = Split(tail);
      const std::optional<int> v = Whole(id, 1, 65535);
      const std::optional<FtnAddress> a = ParseAddress(address);
      if (!v) bad("needs an id from 1 to 65535 first");
      else if (!a) bad("needs an FTN address zone:net/node[.point][@domain] after the id");
      else if (name.empty()) bad("needs the BBS's name after the address");
      else c.members.push_back({*v, *a, name});
    } else if (w == "outbound") {
      // The zone after the directory is optional; without it outbound_zone stays 0 and Zone()
      // falls back to this board's address.
      const auto [dir, zone] = Split(rest);
      c.outbound = dir;
      if (dir.empty()) bad("needs binkd's outbound directory");
      if (!zone.empty()) {
        if (auto v = Whole(zone, 1, 4095)) c.outbound_zone = *v;
        else bad("takes a zone from 1 to 4095 after the directory");
      }
    } else if (w == "inbound" || w == "spool") {
      (w == "inbound" ? c.inbound : c.spool) = rest;
      if (rest.empty()) bad("needs a directory");
    } else if (w == "key") {
      const auto [id, hex] = Split(rest);
      const std::optional<int> v = Whole(id, 1, 65535);
      const std::optional<Key> k = KeyFromHex(hex);
      if (!v) bad("needs a member id first");
      else if (!k) bad("needs 64 hexadecimal digits (a 32-byte key) after the id");
      else if (!c.keys.emplace(*v, *k).second) bad("is given twice for member " + id);
    } else if (w == "resend-hours") {
      if (auto v = Whole(rest, 1, 24 * 365)) c.resend_hours = *v;
      else bad("takes a number of hours from 1 to 8760");
    } else {
      p.problems.push_back(at + "unknown setting \"" + word + "\"");
    }
  }
  // Goes by seen, so a line that was present with a bad value counts as given; its own problem is
  // already listed. name and resend-hours are optional, the latter keeping its default of 48.
  for (const char* required : {"league", "season", "me", "hub", "outbound", "inbound", "spool"})
    if (!seen.count(required)) p.problems.push_back(std::string("no ") + required + " line");
  return p;
}

std::string ConfigText(const Config& c) {
  std::string t;
  t += "# The league this game directory plays in. zoltadm league check tells what\n"
       "# is wrong with it; a game directory without this file is in no league.\n";
  t += "league " + std::to_string(c.league) + "\n";
  t += "name " + c.name + "\n";
  t += "# The hub's zoltadm league reset starts a new season everywhere.\n";
  t += "season " + std::to_string(c.season) + "\n";
  t += "# Member ids: this board's and the hub's.\n";
  t += "me " + std::to_string(c.me) + "\n";
  t += "hub " + std::to_string(c.hub) + "\n";
  t += "# member ID FTN-ADDRESS BBS NAME\n";
  for (const Member& m : c.members)
    t += "member " + std::to_string(m.id) + " " + AddressText(m.address) + " " + m.name + "\n";
  t += "# binkd's outbound for the zone named after it (its domain line), and its\n"
       "# secure inbound; packets wait in the spool until binkd sends and deletes them.\n";
  // The zone is written only when nonzero, so a zero outbound_zone reads back as zero.
  t += "outbound " + c.outbound + (c.outbound_zone ? " " + std::to_string(c.outbound_zone) : "") + "\n";
  t += "inbound " + c.inbound + "\n";
  t += "spool " + c.spool + "\n";
  t += "# key MEMBER-ID HEX: the secret of the link between that member and the hub.\n"
       "# Keep this file unreadable to others.\n";
  // keys is a std::map, so key lines come out in ascending member id.
  for (const auto& [id, key] : c.keys) t += "key " + std::to_string(id) + " " + KeyHex(key) + "\n";
  t += "# A packet not acknowledged after this many hours is sent again.\n";
  t += "resend-hours " + std::to_string(c.resend_hours) + "\n";
  return t;
}

std::string WithSeason(std::string_view text, int season) {
  std::istringstream in{std::string(text)};
  std::string out, raw;
  bool done = false;
  while (std::getline(in, raw)) {
    const bool cr = !raw.empty() && raw.back() == '\r';
    // Only the first season line is replaced, its trailing comment with it; its CR is kept so a CR
    // LF file stays CR LF.
    if (!done && core::Lower(Split(StripComment(raw)).first) == "season") {
      raw = "season " + std::to_string(season) + (cr ? "\r" : "");
      done = true;
    }
    // Every line gets "\n" back, so a last line without a newline gains one.
    out += raw + "\n";
  }
  // A file with no season line gets one at its end.
  if (!done) out += "season " + std::to_string(season) + "\n";
  return out;
}

std::vector<std::string> CheckConfig(const Config& c) {
  std::vector<std::string> p;
  std::set<int> ids;
  std::set<std::string> addresses;
  for (const Member& m : c.members) {
    if (!ids.insert(m.id).second) p.push_back("member " + std::to_string(m.id) + " is listed twice");
    size_t chars = 0;
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx); "Café" is 5 bytes but 4
    // characters.
    for (const char ch : m.name) chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    // Every board checks the member list the hub sends against this.
    if (chars > kMaxBbsNameChars)
      p.push_back("member " + std::to_string(m.id) + ": a BBS name longer than " + std::to_string(kMaxBbsNameChars) +
                  " characters");
    // Addresses are compared as text, so "@League" and "@league" count as different.
    if (!addresses.insert(AddressText(m.address)).second)
      p.push_back("the address " + AddressText(m.address) + " is listed for two members");
  }
  if (c.members.size() < 2) p.push_back("a league needs at least two members");
  if (!c.Find(c.me)) p.push_back("this board (me " + std::to_string(c.me) + ") is not among the members");
  if (!c.Find(c.hub)) p.push_back("the hub (" + std::to_string(c.hub) + ") is not among the members");
  // The hub needs a key for every other member and none for itself; a member needs exactly its
  // own, which is where LinkKey looks.
  if (c.IsHub()) {
    for (const Member& m : c.members)
      if (m.id != c.me && !c.keys.count(m.id))
        p.push_back("no key for member " + std::to_string(m.id) + ": the hub holds one per member");
    if (c.keys.count(c.me)) p.push_back("a key for the hub itself: the hub holds only its members' keys");
  } else {
    if (!c.keys.count(c.me)) p.push_back("no key for this board (key " + std::to_string(c.me) + " HEX)");
    if (c.keys.size() > 1) p.push_back("keys of other members: a member holds only its own");
  }
  // Applies to both roles: every key must belong to a listed member.
  for (const auto& [id, key] : c.keys)
    if (!c.Find(id)) p.push_back("a key for member " + std::to_string(id) + ", who is not listed");
  return p;
}

std::vector<std::string> CheckDirectories(const Config& c) {
  std::vector<std::string> p;
  // X_OK is added so each directory must also be searchable; an empty path is skipped because
  // ParseConfig already reported it.
  auto check = [&](const std::string& what, const std::string& dir, int mode) {
    if (dir.empty()) return;
    if (dir[0] != '/') p.push_back(what + " " + dir + " is not an absolute path");
    else if (access(dir.c_str(), mode | X_OK) != 0)
      p.push_back(what + " " + dir + ": " + std::error_code(errno, std::generic_category()).message());
  };
  check("inbound", c.inbound, R_OK | W_OK);  // packets are deleted or moved from it
  check("outbound", c.outbound, R_OK | W_OK);
  check("spool", c.spool, R_OK | W_OK);
  return p;
}

std::optional<Config> LoadConfig(const std::string& game_dir) {
  const std::string path = game_dir + "/" + kConfigFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A missing file means the game is in no league; any other failure to open is an error.
    if (errno == ENOENT) return std::nullopt;
    throw std::runtime_error(path + ": " + std::error_code(errno, std::generic_category()).message());
  }
  std::ostringstream text;
  text << in.rdbuf();
  Parsed p = ParseConfig(text.str());
  std::vector<std::string> problems = p.problems;
  // CheckConfig runs only on a clean parse, since a half-filled Config would give misleading
  // follow-on problems.
  if (problems.empty()) problems = CheckConfig(p.config);
  if (!problems.empty()) {
    std::string all = path + ": " + problems[0];
    for (size_t i = 1; i < problems.size(); ++i) all += "; " + problems[i];
    throw std::runtime_error(all);
  }
  return p.config;
}

}  // namespace league
