/*
 * Turns the board's league State into JSON text and back. StateText writes every field, turning
 * each map keyed by number into a JSON object keyed by that number in decimal, as JSON keys are
 * strings. StateFromText reads each key back with at(), so a missing field is an error rather than
 * a default. Records (outbox entries, the table's rosters, the member list, news) go through
 * RecordJson and RecordFromJson with the board's Config. Any failure while reading comes out as
 * std::runtime_error.
 */
#include "league/state_file.h"

#include <stdexcept>

#include "league/records_json.h"

namespace league {

namespace {

using nlohmann::json;

// The also set is written as a JSON array in ascending order, the order std::set iterates in.
json SeqJson(const SeqSet& q) { return {{"upto", q.upto}, {"also", q.also}}; }

SeqSet SeqFrom(const json& j) {
  SeqSet q;
  q.upto = j.at("upto").get<int64_t>();
  for (const json& v : j.at("also")) q.also.insert(v.get<int64_t>());
  return q;
}

// Table rosters are stored without their type tag; it is put back here so RecordFromJson reads the
// object as a roster, and any other kind it yields makes std::get throw, which StateFromText
// reports as damage.
Roster RosterOf(const json& j, const Config& c) {
  json r = j;
  r["type"] = "roster";
  return std::get<Roster>(RecordFromJson(r, c));
}

// Drops the type tag RecordJson adds, since every table entry is a roster and RosterOf restores
// the tag.
json RosterJson(const Roster& r) {
  json j = RecordJson(r);
  j.erase("type");
  return j;
}

}  // namespace

std::string StateText(const State& s) {
  json links = json::object();
  for (const auto& [id, l] : s.links) {
    json pending = json::array();
    for (const Pending& p : l.pending)
      pending.push_back({{"seq", p.seq}, {"name", p.name}, {"written", p.written}, {"tries", p.tries}});
    json outbox = json::array();
    for (const Record& r : l.outbox) outbox.push_back(RecordJson(r));
    // Keyed by the peer's number as a string; pending and outbox keep their order as arrays.
    links[std::to_string(id)] = {{"next_seq", l.next_seq},     {"received", SeqJson(l.received)},
                                 {"ack_owed", l.ack_owed},     {"last_heard", l.last_heard},
                                 {"pending", pending},         {"outbox", outbox},
                                 {"table_sent", l.table_sent}, {"members_sent", l.members_sent},
                                 {"season_owed", l.season_owed}};
  }
  json slots = json::object();
  for (const auto& [slot, id] : s.slots)
    slots[std::to_string(slot)] = {{"id", id.id}, {"alias", id.alias}, {"real_name", id.real_name}};
  json roster = json::array();
  for (const PlayerEntry& p : s.roster_sent)
    roster.push_back({{"id", p.id}, {"alias", p.alias}, {"score", p.score}, {"eaten", p.eaten}, {"alive", p.alive}});
  json table = json::object();
  for (const auto& [member, r] : s.table) table[std::to_string(member)] = RosterJson(r);
  json changed = json::object();
  for (const auto& [member, v] : s.table_changed) changed[std::to_string(member)] = v;
  json throws = json::object(), news_seen = json::object();
  for (const auto& [member, q] : s.throws_seen) throws[std::to_string(member)] = SeqJson(q);
  for (const auto& [member, q] : s.news_seen) news_seen[std::to_string(member)] = SeqJson(q);
  json news = json::array();
  for (const News& n : s.news) news.push_back(RecordJson(n));
  json prices = json::object();
  for (const auto& [version, p] : s.price_versions) prices[std::to_string(version)] = p;
  // members is written as null while its version is 0.
  const json j = {{"season", s.season},
                  {"links", links},
                  {"slots", slots},
                  {"next_player", s.next_player},
                  {"next_throw", s.next_throw},
                  {"next_news", s.next_news},
                  {"roster_version", s.roster_version},
                  {"roster_sent", roster},
                  {"table_version", s.table_version},
                  {"table", table},
                  {"table_changed", changed},
                  {"members", s.members.version ? RecordJson(s.members) : json(nullptr)},
                  {"price_versions", prices},
                  {"throws_seen", throws},
                  {"news_seen", news_seen},
                  {"news", news}};
  return j.dump(1) + "\n";
}

State StateFromText(const std::string& text, const Config& c) {
  try {
    const json j = json::parse(text);
    State s;
    s.season = j.at("season").get<int>();
    for (const auto& [id, v] : j.at("links").items()) {
      Link l;
      l.next_seq = v.at("next_seq").get<int64_t>();
      l.received = SeqFrom(v.at("received"));
      l.ack_owed = v.at("ack_owed").get<bool>();
      l.last_heard = v.at("last_heard").get<int64_t>();
      for (const json& p : v.at("pending"))
        l.pending.push_back({p.at("seq").get<int64_t>(), p.at("name").get<std::string>(),
                             p.at("written").get<int64_t>(), p.at("tries").get<int>()});
      for (const json& r : v.at("outbox")) l.outbox.push_back(RecordFromJson(r, c));
      l.table_sent = v.at("table_sent").get<int64_t>();
      l.members_sent = v.at("members_sent").get<int64_t>();
      l.season_owed = v.at("season_owed").get<bool>();
      // std::stoi throws on a key that is not a number; the catch below turns that into damage.
      s.links[std::stoi(id)] = std::move(l);
    }
    for (const auto& [slot, v] : j.at("slots").items())
      s.slots[std::stoi(slot)] = {v.at("id").get<std::string>(), v.at("alias").get<std::string>(),
                                  v.at("real_name").get<std::string>()};
    s.next_player = j.at("next_player").get<int64_t>();
    s.next_throw = j.at("next_throw").get<int64_t>();
    s.next_news = j.at("next_news").get<int64_t>();
    s.roster_version = j.at("roster_version").get<int64_t>();
    for (const json& p : j.at("roster_sent"))
      s.roster_sent.push_back({p.at("id").get<std::string>(), p.at("alias").get<std::string>(),
                               p.at("score").get<int32_t>(), p.at("eaten").get<int>(), p.at("alive").get<bool>()});
    s.table_version = j.at("table_version").get<int64_t>();
    for (const auto& [member, r] : j.at("table").items()) s.table[std::stoi(member)] = RosterOf(r, c);
    for (const auto& [member, v] : j.at("table_changed").items()) s.table_changed[std::stoi(member)] = v.get<int64_t>();
    // null, as StateText writes for version 0, leaves the default member list in place.
    if (!j.at("members").is_null()) s.members = std::get<MemberList>(RecordFromJson(j.at("members"), c));
    for (const auto& [version, p] : j.at("price_versions").items())
      s.price_versions[std::stoll(version)] = p.get<Prices>();
    for (const auto& [member, q] : j.at("throws_seen").items()) s.throws_seen[std::stoi(member)] = SeqFrom(q);
    for (const auto& [member, q] : j.at("news_seen").items()) s.news_seen[std::stoi(member)] = SeqFrom(q);
    // News comes back in file order, oldest first.
    for (const json& n : j.at("news")) s.news.push_back(std::get<News>(RecordFromJson(n, c)));
    return s;
  } catch (const std::runtime_error&) {
    // A std::runtime_error passes through with its own message.
    throw;
  } catch (const std::exception& e) {
    // Every other failure becomes the one error callers catch: a JSON parse error, a missing key
    // from at(), a bad number key from stoi or a record of the wrong kind from std::get.
    throw std::runtime_error(std::string("the league state is damaged: ") + e.what());
  }
}

}  // namespace league
