/*
 * Turns league packets into bytes and back. WritePacket lays out the magic line, one JSON object
 * holding the header and the records, and a tag line over both. ReadPacket walks the same layout
 * in reverse: it checks size, magic, the shape of the tag line, the JSON, the header and the
 * link's tag before it reads the season and each record. Records go through ToJsonVisitor on the
 * way out and RecordFrom on the way in. Their field readers throw Bad with a reason, which
 * ReadPacket turns into a refusal and RecordFromJson into a runtime_error.
 */
#include "league/packet.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

#include "league/records_json.h"

namespace league {

namespace {

using nlohmann::json;

constexpr char kTagPrefix[] = "HMAC-SHA256 ";
// The tag line is the prefix's 12 characters, 64 hex digits and a newline: 77 bytes, counted back
// from the end of the file.
constexpr size_t kTagLine = sizeof kTagPrefix - 1 + 64 + 1;
constexpr int64_t kMaxSeq = int64_t{1} << 50;  // exact in any JSON reader's doubles

// Thrown by the field readers below with the refusal text. It never leaves this file: ReadPacket
// and RecordFromJson catch it.
struct Bad {
  std::string why;
};

const json& Field(const json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end()) throw Bad{std::string("no \"") + key + "\""};
  return *it;
}

// Reads an integer field that must lie within lo..hi. An unsigned value above hi is replaced by hi
// + 1, so it fails the range check with its own number in the message instead of turning negative
// as an int64_t. For example, 18446744073709551615 for "seq" is reported as out of range
// 1..1125899906842624.
int64_t Int(const json& o, const char* key, int64_t lo, int64_t hi) {
  const json& v = Field(o, key);
  if (!v.is_number_integer()) throw Bad{std::string("\"") + key + "\" is not a whole number"};
  const int64_t n = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(hi) ? hi + 1 : v.get<int64_t>();
  if (n < lo || n > hi)
    throw Bad{std::string("\"") + key + "\" is " + v.dump() + ", out of range " + std::to_string(lo) + ".." +
              std::to_string(hi)};
  return n;
}

// Counts code points by counting every byte that is not a UTF-8 continuation byte (bits 10xxxxxx).
// For example, "é" is two bytes and counts as one.
size_t CodePoints(std::string_view utf8) {
  size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The parser has checked the UTF-8; what is left is the length and control
// characters, which no screen of the game shows.
std::string Text(const json& o, const char* key, size_t max, bool empty_ok = false) {
  const json& v = Field(o, key);
  if (!v.is_string()) throw Bad{std::string("\"") + key + "\" is not a text"};
  const std::string s = v.get<std::string>();
  if (CodePoints(s) > max) throw Bad{std::string("\"") + key + "\" is longer than " + std::to_string(max) + " characters"};
  if (!empty_ok && s.empty()) throw Bad{std::string("\"") + key + "\" is empty"};
  // Bytes 0x80 and above pass, since they are parts of UTF-8 sequences; only 0x00..0x1F and 0x7F
  // are refused.
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) throw Bad{std::string("\"") + key + "\" holds a control character"};
  return s;
}

std::string IdField(const json& o, const char* key) {
  // 24 characters hold the longest id SplitId accepts: five digits, a dot and fifteen digits.
  const std::string s = Text(o, key, 24);
  if (!SplitId(s)) throw Bad{std::string("\"") + key + "\" is no id"};
  return s;
}

bool Bool(const json& o, const char* key) {
  const json& v = Field(o, key);
  if (!v.is_boolean()) throw Bad{std::string("\"") + key + "\" is not true or false"};
  return v.get<bool>();
}

const json& Array(const json& o, const char* key, size_t max) {
  const json& v = Field(o, key);
  if (!v.is_array()) throw Bad{std::string("\"") + key + "\" is not a list"};
  if (v.size() > max) throw Bad{std::string("\"") + key + "\" has more than " + std::to_string(max) + " entries"};
  return v;
}

const json& Object(const json& v, const std::string& what) {
  if (!v.is_object()) throw Bad{what + " is not an object"};
  return v;
}

// A player as [id, alias, score, eaten, alive]: the league table holds
// thousands, and names repeated in each would be most of its bytes.
json ToJson(const PlayerEntry& p) { return json::array({p.id, p.alias, p.score, p.eaten, p.alive}); }

json ToJson(const Roster& r) {
  json players = json::array();
  for (const PlayerEntry& p : r.players) players.push_back(ToJson(p));
  return {{"member", r.member}, {"version", r.version}, {"time", r.time}, {"players", players}};
}

Roster RosterFrom(const json& o) {
  Object(o, "a roster");
  Roster r;
  r.member = static_cast<int>(Int(o, "member", 1, 65535));
  r.version = Int(o, "version", 1, kMaxSeq);
  r.time = Int(o, "time", 0, kMaxSeq);
  for (const json& a : Array(o, "players", kMaxPlayers)) {
    if (!a.is_array() || a.size() != 5) throw Bad{"a player is not [id, alias, score, eaten, alive]"};
    // Each five-element player array is rebuilt as an object with named keys, so the same field
    // checks, with messages naming the field, apply as to any other record.
    const json e = {{"id", a[0]}, {"alias", a[1]}, {"score", a[2]}, {"eaten", a[3]}, {"alive", a[4]}};
    PlayerEntry p;
    p.id = IdField(e, "id");
    // SplitId cannot fail here because IdField has already checked the id; the id's member part
    // must be the roster's member.
    if (SplitId(p.id)->first != r.member) throw Bad{"player " + p.id + " is not of member " + std::to_string(r.member)};
    p.alias = Text(e, "alias", kMaxAlias);
    p.score = static_cast<int32_t>(Int(e, "score", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    p.eaten = static_cast<int>(Int(e, "eaten", 0, 100));
    p.alive = Bool(e, "alive");
    r.players.push_back(p);
  }
  return r;
}

}  // namespace

// Has one overload per record alternative, each writing a "type" that names its kind. Rosters
// nested inside a table are written by ToJson without a type.
struct ToJsonVisitor {
  json operator()(const Roster& r) const {
    json j = ToJson(r);
    j["type"] = "roster";
    return j;
  }
  json operator()(const Throw& t) const {
    return {{"type", "throw"}, {"id", t.id}, {"thrower", {{"id", t.thrower_id}, {"alias", t.thrower_alias}}},
            {"target", {{"member", t.target_member}, {"id", t.target_id}, {"alias", t.target_alias}}},
            {"kind", t.kind}, {"count", t.count}, {"hits", t.hits}, {"points", t.points}, {"prices", t.prices},
            {"time", t.time}};
  }
  json operator()(const News& n) const { return {{"type", "news"}, {"id", n.id}, {"text", n.text}, {"time", n.time}}; }
  json operator()(const Table& t) const {
    json rosters = json::array();
    for (const Roster& r : t.rosters) rosters.push_back(ToJson(r));
    return {{"type", "table"}, {"version", t.version}, {"rosters", rosters}};
  }
  json operator()(const MemberList& m) const {
    json members = json::array();
    for (const MemberEntry& e : m.members) members.push_back({{"id", e.id}, {"address", e.address}, {"name", e.name}});
    return {{"type", "members"}, {"version", m.version}, {"members", members}, {"prices", m.prices}};
  }
  json operator()(const Ack& a) const { return {{"type", "ack"}, {"upto", a.upto}, {"also", a.also}}; }
  json operator()(const SeasonStart& s) const { return {{"type", "season"}, {"season", s.season}}; }
};

namespace {

Record RecordFrom(const json& o, const Config& c, const PriceBook* book) {
  Object(o, "a record");
  const json& type = Field(o, "type");
  // A type that is not a string becomes "" and matches no kind, so it ends in the unknown-type
  // refusal with the raw value shown.
  const std::string t = type.is_string() ? type.get<std::string>() : "";
  if (t == "roster") return RosterFrom(o);
  if (t == "throw") {
    Throw w;
    w.id = IdField(o, "id");
    const json& thrower = Object(Field(o, "thrower"), "\"thrower\"");
    w.thrower_id = IdField(thrower, "id");
    w.thrower_alias = Text(thrower, "alias", kMaxAlias);
    const json& target = Object(Field(o, "target"), "\"target\"");
    w.target_member = static_cast<int>(Int(target, "member", 1, 65535));
    w.target_id = IdField(target, "id");
    w.target_alias = Text(target, "alias", kMaxAlias);
    w.kind = static_cast<int>(Int(o, "kind", 1, 3));
    w.count = static_cast<int>(Int(o, "count", 1, kMaxCount));
    // Read after count so that hits can be bounded by it: a count of 5 allows 0..5 hits.
    w.hits = static_cast<int>(Int(o, "hits", 0, w.count));
    w.points = static_cast<int>(Int(o, "points", 0, 32767));
    w.prices = Int(o, "prices", 0, kMaxSeq);
    w.time = Int(o, "time", 0, kMaxSeq);
    // The board that threw is the member part of the throw's id. The thrower must be of that
    // board, the target must be of target_member, and a board cannot throw at itself.
    const int origin = SplitId(w.id)->first;
    if (SplitId(w.thrower_id)->first != origin) throw Bad{"the thrower is not of the board that threw"};
    if (SplitId(w.target_id)->first != w.target_member) throw Bad{"the target is not of member " + std::to_string(w.target_member)};
    if (w.target_member == origin) throw Bad{"a throw at the thrower's own board"};
    if (!c.Find(origin) || !c.Find(w.target_member)) throw Bad{"a throw between boards the configuration does not know"};
    // With no book (a kept record), the price check is skipped. With a book, an unknown price
    // version is refused unless unknown_ok is set, and a known version must give exactly the
    // stated points. For example, a settings entry of 50 for the kind and 3 hits require points of
    // 150.
    const auto version = book ? book->versions.find(w.prices) : std::map<int64_t, Prices>::const_iterator{};
    if (book && version == book->versions.end() && !book->unknown_ok)
      throw Bad{"counted with the prices of member list " + std::to_string(w.prices) + ", which the hub never sent"};
    if (book && version != book->versions.end() && w.points != ThrowPoints(version->second, w.kind, w.hits))
      throw Bad{"points " + std::to_string(w.points) + " are not what " + std::to_string(w.hits) + " hits of pie " +
                std::to_string(w.kind) + " give (" + std::to_string(ThrowPoints(version->second, w.kind, w.hits)) + ")"};
    return w;
  }
  if (t == "news") return News{IdField(o, "id"), Text(o, "text", kMaxNews), Int(o, "time", 0, kMaxSeq)};
  if (t == "table") {
    Table tb;
    tb.version = Int(o, "version", 1, kMaxSeq);
    for (const json& r : Array(o, "rosters", 4096)) tb.rosters.push_back(RosterFrom(r));
    return tb;
  }
  if (t == "members") {
    MemberList m;
    m.version = Int(o, "version", 1, kMaxSeq);
    for (const json& e : Array(o, "members", 4096)) {
      Object(e, "a member");
      // The address is passed to ParseAddress only after Text has checked its length and control
      // characters.
      MemberEntry me{static_cast<int>(Int(e, "id", 1, 65535)), Text(e, "address", 60), Text(e, "name", kMaxBbsName)};
      if (!ParseAddress(me.address)) throw Bad{"\"" + me.address + "\" is no FTN address"};
      m.members.push_back(me);
    }
    // The Array limit refuses more than nine entries and the next line refuses fewer, so exactly
    // one value is stored per setting.
    const json& p = Array(o, "prices", kSettingCount);
    if (p.size() != kSettingCount) throw Bad{"\"prices\" needs nine numbers"};
    for (size_t i = 0; i < kSettingCount; ++i) {
      if (!p[i].is_number_integer() || p[i].get<int64_t>() < 1 || p[i].get<int64_t>() > 32767)
        throw Bad{"\"prices\" holds a value that is not from 1 to 32767"};
      m.prices[i] = p[i].get<int>();
    }
    return m;
  }
  if (t == "ack") {
    Ack a;
    a.upto = Int(o, "upto", 0, kMaxSeq);
    // Each extra number must be a sequence number from 1 to kMaxSeq. upto may be 0, which covers
    // no packet, since sequence numbers start at 1.
    const json& also = Array(o, "also", 100000);
    for (const json& v : also) {
      if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > kMaxSeq)
        throw Bad{"\"also\" holds something that is no sequence number"};
      a.also.push_back(v.get<int64_t>());
    }
    return a;
  }
  // Seasons run from 1 to 999999, the same range ReadPacket accepts for a packet's season.
  if (t == "season") return SeasonStart{static_cast<int>(Int(o, "season", 1, 999999))};
  throw Bad{"a record of unknown type " + type.dump()};
}

}  // namespace

nlohmann::json RecordJson(const Record& r) { return std::visit(ToJsonVisitor{}, r); }

// Reads a record back without a price book, so a throw's points are not checked against prices. A
// refusal becomes std::runtime_error labelled as a kept record.
Record RecordFromJson(const nlohmann::json& j, const Config& c) {
  try {
    return RecordFrom(j, c, nullptr);
  } catch (const Bad& e) {
    throw std::runtime_error("a kept record: " + e.why);
  }
}

// For example, MakeId(2, 7) gives "2.7".
std::string MakeId(int member, int64_t n) { return std::to_string(member) + "." + std::to_string(n); }

// The member part is one to five digits and the counter part one to fifteen, so the counter stays
// below 10^15 and cannot overflow int64_t while it is built. For example, "2.7" gives {2, 7},
// while "70000.1", "0.5", "2.0", "2." and "2.x" are all refused.
std::optional<std::pair<int, int64_t>> SplitId(std::string_view id) {
  const size_t dot = id.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 5 || id.size() - dot - 1 < 1 || id.size() - dot - 1 > 15)
    return std::nullopt;
  int64_t m = 0, n = 0;
  for (size_t i = 0; i < id.size(); ++i) {
    if (i == dot) continue;
    if (id[i] < '0' || id[i] > '9') return std::nullopt;
    int64_t& v = i < dot ? m : n;
    v = v * 10 + (id[i] - '0');
  }
  if (m < 1 || m > 65535 || n < 1) return std::nullopt;
  // One spelling per id: "2.07" would be a second name for "2.7".
  if (id[0] == '0' || id[dot + 1] == '0') return std::nullopt;
  return std::pair<int, int64_t>{static_cast<int>(m), n};
}

// Multiplies the hits by the settings entry at 3 + kind - 1 (index 3, 4 or 5 for kinds 1..3). A
// product above 20000 gives 10000. For example, 4 hits at 60 give 240, while 500 hits at 60
// (30000) give 10000.
int ThrowPoints(const Prices& prices, int kind, int hits) {
  const int64_t damage = static_cast<int64_t>(hits) * prices[static_cast<size_t>(3 + kind - 1)];
  return damage > 20000 ? 10000 : static_cast<int>(damage);
}

// An empty packet, or one holding only acknowledgements, needs no acknowledgement.
bool NeedsAck(const Packet& p) {
  for (const Record& r : p.records)
    if (!std::holds_alternative<Ack>(r)) return true;
  return false;
}

std::string WritePacket(const Packet& p, const Key& key, RosterTexts* rosters) {
  const json header = {{"format", kFormat}, {"league", p.league}, {"season", p.season}, {"from", p.from},
                       {"to", p.to},        {"seq", p.seq},       {"time", p.time},     {"floor", p.floor}};
  // nlohmann::json keeps object keys sorted, so the header's fields come out in alphabetical
  // order. Dropping the closing brace leaves the object open for the records.
  std::string body = header.dump();
  body.pop_back();  // the records go inside the same object
  body += ",\"records\":[";
  for (size_t i = 0; i < p.records.size(); ++i) {
    if (i) body += ',';
    const Table* t = std::get_if<Table>(&p.records[i]);
    if (!t || !rosters) {
      body += std::visit(ToJsonVisitor{}, p.records[i]).dump();
      continue;
    }
    // A table is written by hand so that each roster's text is dumped once per member and version,
    // then taken from the cache. The keys appear in the same sorted order (rosters, type, version)
    // that the visitor's dump would give.
    body += "{\"rosters\":[";
    for (size_t k = 0; k < t->rosters.size(); ++k) {
      const Roster& ro = t->rosters[k];
      auto it = rosters->find({ro.member, ro.version});
      // A roster missing from the cache is dumped and stored there, so later packets written with
      // the same cache reuse its text.
      if (it == rosters->end()) it = rosters->emplace(std::pair{ro.member, ro.version}, ToJson(ro).dump()).first;
      if (k) body += ',';
      body += it->second;
    }
    body += "],\"type\":\"table\",\"version\":" + std::to_string(t->version) + "}";
  }
  body += "]}";
  // The tag covers the magic line and the body, including the body's closing newline; the tag line
  // follows it.
  const std::string signed_part = kPacketMagic + body + "\n";
  return signed_part + kTagPrefix + Tag(key, signed_part) + "\n";
}

// Compares only the magic without its format number, so a packet of another format is still
// recognised as a packet.
bool LooksLikePacket(std::string_view first_bytes) {
  const std::string_view magic = "ZOLT-LEAGUE-PACKET ";
  return first_bytes.substr(0, magic.size()) == magic;
}

ReadResult ReadPacket(std::string_view bytes, const Config& c, const PriceBook* prices, int season) {
  ReadResult r;
  try {
    if (bytes.size() > kMaxPacketBytes) throw Bad{"larger than " + std::to_string(kMaxPacketBytes) + " bytes"};
    const std::string_view magic = kPacketMagic;
    if (bytes.substr(0, magic.size()) != magic) {
      // A file that starts like a packet but carries another format number gets its own reason;
      // anything else is treated as other mail.
      if (LooksLikePacket(bytes) && bytes.size() >= magic.size()) throw Bad{"a packet format this version does not read"};
      throw Bad{"not a league packet (its first line is not " + std::string(magic.substr(0, magic.size() - 1)) + ")"};
    }
    // The file must end with a newline, the 77-byte tag line must begin with the prefix, and the
    // byte before that line must be the newline ending the body, as in "...}\nHMAC-SHA256 <64
    // digits>\n".
    if (bytes.size() < magic.size() + kTagLine || bytes.back() != '\n' ||
        bytes.substr(bytes.size() - kTagLine, sizeof kTagPrefix - 1) != kTagPrefix ||
        bytes[bytes.size() - kTagLine - 1] != '\n')
      throw Bad{"truncated: it does not end with its tag line"};
    const std::string_view signed_part = bytes.substr(0, bytes.size() - kTagLine);
    const std::string_view tag = bytes.substr(bytes.size() - kTagLine + sizeof kTagPrefix - 1, 64);
    const std::string_view body = signed_part.substr(magic.size());
    // Parsed with exceptions off, so bad JSON comes back as a discarded value and gets its own
    // reason.
    const json j = json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded()) throw Bad{"its body is not JSON"};
    Object(j, "the body");
    Packet p;
    const int64_t format = Int(j, "format", 0, 65535);
    if (format != kFormat) throw Bad{"format " + std::to_string(format) + ", which this version does not read"};
    p.league = static_cast<int>(Int(j, "league", 1, 65535));
    if (p.league != c.league)
      throw Bad{"of league " + std::to_string(p.league) + ", not of this league (" + std::to_string(c.league) + ")"};
    p.from = static_cast<int>(Int(j, "from", 1, 65535));
    p.to = static_cast<int>(Int(j, "to", 1, 65535));
    if (!c.Find(p.from)) throw Bad{"from member " + std::to_string(p.from) + ", whom the configuration does not know"};
    if (p.to != c.me) throw Bad{"addressed to member " + std::to_string(p.to) + ", not to this board (" + std::to_string(c.me) + ")"};
    if (p.from == c.me) throw Bad{"from this board itself"};
    // Only senders this board holds a link key for are read. The tag is checked before the season,
    // the sequence numbers and the records are read.
    const Key* key = c.LinkKey(p.from);
    if (!key) throw Bad{"from member " + std::to_string(p.from) + ", with whom this board has no link (packets go through the hub)"};
    if (!TagMatches(*key, signed_part, tag)) throw Bad{"its tag is wrong (damaged, forged, or signed with another key)"};
    p.season = static_cast<int>(Int(j, "season", 1, 999999));
    // A packet of an earlier season is refused, while a later season passes here. With season 0,
    // the default, every season from 1 passes.
    if (p.season < season)
      throw Bad{"of season " + std::to_string(p.season) + ", before this season (" + std::to_string(season) +
                "): set aside"};
    p.seq = Int(j, "seq", 1, kMaxSeq);
    p.time = Int(j, "time", 0, kMaxSeq);
    p.floor = Int(j, "floor", 1, kMaxSeq);
    // One bad record refuses the whole packet, and the reason is prefixed with the record's number
    // counted from 1, as in "record 3: ...".
    const json& records = Array(j, "records", 1000000);
    for (size_t i = 0; i < records.size(); ++i) {
      try {
        Record rec = RecordFrom(records[i], c, prices);
        // Only the hub speaks for the league; a member speaks for itself.
        if (c.IsHub()) {
          if (std::holds_alternative<Table>(rec) || std::holds_alternative<MemberList>(rec) ||
              std::holds_alternative<SeasonStart>(rec))
            throw Bad{"only the hub sends the table, the member list and a new season"};
          if (const Roster* ro = std::get_if<Roster>(&rec); ro && ro->member != p.from)
            throw Bad{"a roster of member " + std::to_string(ro->member) + " sent by member " + std::to_string(p.from)};
          if (const Throw* w = std::get_if<Throw>(&rec); w && SplitId(w->id)->first != p.from)
            throw Bad{"a throw of another board"};
          if (const News* n = std::get_if<News>(&rec); n && SplitId(n->id)->first != p.from)
            throw Bad{"news of another board"};
        } else if (const Throw* w = std::get_if<Throw>(&rec); w && w->target_member != c.me) {
          throw Bad{"a throw at a player of member " + std::to_string(w->target_member) + ", not of this board"};
        }
        p.records.push_back(std::move(rec));
      } catch (const Bad& e) {
        throw Bad{"record " + std::to_string(i + 1) + ": " + e.why};
      }
    }
    r.packet = std::move(p);
  } catch (const Bad& e) {
    r.reason = e.why;
  } catch (const nlohmann::json::exception& e) {
    r.reason = std::string("a value of the wrong kind: ") + e.what();
  }
  // On success, packet is set and reason is empty; otherwise packet is empty and reason says why.
  return r;
}

}  // namespace league
