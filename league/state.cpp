/*
 * Keeps one board's league state and turns its events into records and packets. The board's own
 * rosters, throws and news go into per-link outboxes, and PacketsDue drains them into sequenced
 * packets that each end with an ack. Receive clears acknowledged pending sends, drops duplicate
 * packets by sequence and duplicate throws and news by id, relays what the hub must pass on, and
 * returns throws for LandThrows to apply through the game. SeqSet records seen sequence numbers or
 * id serials as a contiguous run plus a set above it. PacketsDue adds season starts, member lists
 * and tables only on the hub, and a member sends only to the hub.
 */
#include "league/state.h"

#include <algorithm>

namespace league {

namespace {

// Keeps at most kNewsKept items, dropping the oldest first.
void AddNews(State& s, const News& n) {
  s.news.push_back(n);
  while (s.news.size() > kNewsKept) s.news.pop_front();
}

// News written on this board: kept, and sent to every other board.
void WriteNews(State& s, const Config& c, const std::string& text, int64_t now) {
  // Cut on a character's first byte: the packet's JSON takes UTF-8 only.
  size_t end = 0, chars = 0;
  // Counts characters by UTF-8 lead bytes: after each lead byte, end skips the continuation bytes
  // (10xxxxxx). "ÜD" is bytes C3 9C 44: two characters, end 3.
  while (end < text.size() && chars < kMaxNews) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++chars;
  }
  const News n{MakeId(c.me, s.next_news++), text.substr(0, end), now};
  // Marked seen under this board's own number, so Receive drops any copy that comes back.
  s.news_seen[c.me].Add(SplitId(n.id)->second);
  AddNews(s, n);
  if (!c.IsHub()) {
    s.links[c.hub].outbox.push_back(n);
    return;
  }
  for (const Member& m : c.members)
    if (m.id != c.me) s.links[m.id].outbox.push_back(n);
}

std::string BbsName(const Config& c, const State& s, int member) {
  if (const Member* m = c.Find(member)) return m->name;
  for (const MemberEntry& m : s.members.members)
    if (m.id == member) return m.name;
  return "member " + std::to_string(member);
}

// The hub enters a throw it passes on in its table at once, as the target's
// board will land it (a live player, the same floor of -20000), so the table
// that goes out with the throw already shows it; the target's next roster
// says what really happened.
bool Foresee(State& s, const Throw& t) {
  // Returns false without entering anything when there is no roster or player, the player is dead,
  // the throw scores 0, or the score would fall below -20000.
  const auto r = s.table.find(t.target_member);
  if (r == s.table.end()) return false;
  for (PlayerEntry& p : r->second.players) {
    if (p.id != t.target_id) continue;
    if (!p.alive || t.points == 0 || static_cast<int64_t>(p.score) - t.points < -20000) return false;
    p.score -= t.points;
    // Example: 120 less 70 leaves 50, alive. -9990 less 70 is -10060, below -10000, so the player
    // is dead.
    p.alive = p.score >= -10000;
    return true;
  }
  return false;
}

void EnterRoster(State& s, const Roster& r) {
  Roster& held = s.table[r.member];
  // Only a roster for the same member with a version no newer is ignored. A roster that is kept is
  // stamped with the next table version, so PacketsDue puts it in each link's next table.
  if (held.version >= r.version && held.member == r.member) return;
  held = r;
  s.table_changed[r.member] = ++s.table_version;
}

}  // namespace

// upto: every number up to it has been seen; also: numbers seen above a gap. Example: upto 3, also
// {5}; Add(4) inserts 4, then 4 and 5 fold in, leaving upto 5 and also empty.
void SeqSet::Add(int64_t n) {
  if (n <= upto) return;
  also.insert(n);
  while (!also.empty() && *also.begin() <= upto + 1) {
    upto = std::max(upto, *also.begin());
    also.erase(also.begin());
  }
}

// Counts everything below n as seen; Receive passes a packet's floor here. Example: upto 3, also
// {6, 8}; Below(7) sets upto 6 and erases 6, and 8 stays because 7 is missing.
void SeqSet::Below(int64_t n) {
  if (n - 1 <= upto) return;
  upto = n - 1;
  std::erase_if(also, [&](int64_t k) { return k <= upto; });
  while (!also.empty() && *also.begin() == upto + 1) {
    upto = *also.begin();
    also.erase(also.begin());
  }
}

// Example: league 7, season 1, board 2 to board 1, seq 4 gives "zolt-7-s1-2to1-4.zlp"; a second
// try appends "-r2".
std::string PacketName(const Config& c, int season, int to, int64_t seq, int tries) {
  std::string name = "zolt-" + std::to_string(c.league) + "-s" + std::to_string(season) + "-" + std::to_string(c.me) +
                     "to" + std::to_string(to) + "-" + std::to_string(seq);
  if (tries > 1) name += "-r" + std::to_string(tries);
  return name + ".zlp";
}

std::string PlayerId(State& s, const Config& c, int slot, const std::string& alias, const std::string& real_name) {
  SlotId& held = s.slots[slot];
  // A slot keeps its id while alias and real name stay the same. Any change takes a new id from
  // next_player, so a different player in the slot counts as a new league player.
  if (held.id.empty() || held.alias != alias || held.real_name != real_name)
    held = SlotId{MakeId(c.me, s.next_player++), alias, real_name};
  return held.id;
}

void TakeRoster(State& s, const Config& c, const std::vector<LivePlayer>& live, int64_t now) {
  std::vector<PlayerEntry> players;
  std::set<int> present;
  for (const LivePlayer& p : live) {
    present.insert(p.slot);
    players.push_back({PlayerId(s, c, p.slot, p.alias, p.real_name), p.alias, p.score, p.eaten, p.alive});
  }
  // A freed slot forgets its player: whoever enrols there next is new.
  std::erase_if(s.slots, [&](const auto& e) { return !present.count(e.first); });
  // An unchanged roster is not sent again, except when roster_version is 0, so each season gets at
  // least one.
  if (players == s.roster_sent && s.roster_version > 0) return;
  s.roster_sent = players;
  const Roster r{c.me, ++s.roster_version, now, players};
  // The hub has no link to itself, so it enters its own roster directly.
  if (c.IsHub()) EnterRoster(s, r);
  else s.links[c.hub].outbox.push_back(r);
}

void TakeMemberList(State& s, const Config& c, const Prices& prices) {
  MemberList m;
  for (const Member& e : c.members) m.members.push_back({e.id, AddressText(e.address), e.name});
  m.prices = prices;
  m.version = s.members.version;
  // version is copied before comparing so that only content decides; a version-0 list always gets
  // version 1.
  if (m == s.members && m.version > 0) return;
  m.version = s.members.version + 1;
  s.members = m;
  // Each version keeps its prices, so a throw counted with an older list can still be checked.
  s.price_versions[m.version] = m.prices;
}

std::string QueueThrow(State& s, const Config& c, Throw t) {
  t.id = MakeId(c.me, s.next_throw++);
  // A visit counts its throws with the list it read; one may come while it plays.
  if (t.prices == 0) t.prices = s.members.version;
  s.throws_seen[c.me].Add(SplitId(t.id)->second);
  // The hub sends straight to the target's board; a member sends to the hub, whose Receive relays
  // it.
  s.links[c.IsHub() ? t.target_member : c.hub].outbox.push_back(t);
  return t.id;
}

std::vector<Packet> PacketsDue(State& s, const Config& c, int64_t now) {
  std::vector<Packet> due;
  for (const Member& m : c.members) {
    // The hub visits every other member; a member visits only the hub.
    if (m.id == c.me || (!c.IsHub() && m.id != c.hub)) continue;
    Link& l = s.links[m.id];
    Packet p{c.league, s.season, c.me, m.id, 0, now, 1, {}};
    if (c.IsHub()) {
      if (l.season_owed) p.records.push_back(SeasonStart{s.season});
      l.season_owed = false;
      if (s.members.version > l.members_sent) p.records.push_back(s.members);
      l.members_sent = s.members.version;
      if (s.table_version > l.table_sent) {
        Table t{s.table_version, {}};
        for (const auto& [member, changed] : s.table_changed)
          if (changed > l.table_sent) t.rosters.push_back(s.table.at(member));
        p.records.push_back(t);
      }
      l.table_sent = s.table_version;
    }
    for (Record& r : l.outbox) p.records.push_back(std::move(r));
    l.outbox.clear();
    // Nothing to send and no ack owed: no packet, and next_seq stays unused.
    if (p.records.empty() && !l.ack_owed) continue;
    // Every packet ends with an ack of what this link has received.
    p.records.push_back(Ack{l.received.upto, {l.received.also.begin(), l.received.also.end()}});
    l.ack_owed = false;
    p.seq = l.next_seq++;
    // The floor is the oldest unacknowledged seq, or this one when none is pending. The receiver's
    // Below treats everything under it as seen. Example: pending 4 and 6, new seq 7, floor 4.
    p.floor = l.pending.empty() ? p.seq : std::min(p.seq, l.pending.front().seq);
    // Ack-only packets need no ack, so they are not kept pending.
    if (NeedsAck(p)) l.pending.push_back({p.seq, PacketName(c, s.season, m.id, p.seq, 1), now, 1});
    due.push_back(std::move(p));
  }
  return due;
}

void StartSeason(State& s, const Config& c, int season) {
  s.season = season;
  // next_news, next_throw, next_player, slots and kept news are not cleared here.
  for (auto& [id, l] : s.links) l = Link{};
  s.table.clear();
  s.table_changed.clear();
  s.table_version = 0;
  s.members = MemberList{};
  s.price_versions.clear();
  s.throws_seen.clear();
  s.news_seen.clear();
  s.roster_sent.clear();  // sent again in the new season
  s.roster_version = 0;
  AddNews(s, News{MakeId(c.me, s.next_news++), "Season " + std::to_string(season) + " of the league begins.", 0});
}

// Only a member takes throws counted with a list it never received.
PriceBook CheckPrices(const State& s, const Config& c) { return PriceBook{s.price_versions, !c.IsHub()}; }

Receipt Receive(State& s, const Config& c, const Packet& p, int64_t now) {
  Receipt out;
  // Packets of an older season are dropped. The hub refuses a later one, because on a member a
  // later season is what starts it.
  if (p.season < s.season) {
    out.taken = Taken::kOldSeason;
    return out;
  }
  if (p.season > s.season && c.IsHub()) {
    out.taken = Taken::kFutureSeason;
    return out;
  }
  if (p.season > s.season) {
    // A member reads the hub's packets only: the hub started the season.
    StartSeason(s, c, p.season);
    out.new_season = true;
  }
  Link& l = s.links[p.from];
  int relayed = 0;
  std::set<int> foreseen;
  for (const Record& r : p.records) {
    // Acks are applied before the duplicate check, so a resent packet still clears pending sends.
    const Ack* a = std::get_if<Ack>(&r);
    if (!a) continue;
    std::erase_if(l.pending, [&](const Pending& q) {
      const bool had = q.seq <= a->upto || std::find(a->also.begin(), a->also.end(), q.seq) != a->also.end();
      if (had) out.acknowledged.push_back(q.name);
      return had;
    });
  }
  l.last_heard = std::max(l.last_heard, now);
  if (l.received.Has(p.seq)) {
    out.taken = Taken::kDuplicate;
    // A resent packet means our ack may have been lost, so another is owed.
    l.ack_owed = l.ack_owed || NeedsAck(p);
    return out;
  }
  for (const Record& r : p.records) {
    if (const Roster* ro = std::get_if<Roster>(&r)) {
      EnterRoster(s, *ro);
    } else if (const Throw* t = std::get_if<Throw>(&r)) {
      const auto [origin, n] = *SplitId(t->id);
      // Throws and news are deduplicated by origin board and serial, since relays can deliver one
      // record more than once.
      if (s.throws_seen[origin].Has(n)) continue;
      s.throws_seen[origin].Add(n);
      // A throw for another board goes to that board's outbox, and the hub's table is adjusted
      // ahead through Foresee.
      if (t->target_member != c.me) {
        s.links[t->target_member].outbox.push_back(*t);
        ++relayed;
        if (Foresee(s, *t)) foreseen.insert(t->target_member);
        continue;
      }
      out.to_land.push_back(*t);
    } else if (const News* n = std::get_if<News>(&r)) {
      const auto [origin, k] = *SplitId(n->id);
      if (s.news_seen[origin].Has(k)) continue;
      s.news_seen[origin].Add(k);
      AddNews(s, *n);
      // The hub forwards news to every member but itself and the news's origin.
      if (c.IsHub())
        for (const Member& m : c.members)
          if (m.id != c.me && m.id != origin) s.links[m.id].outbox.push_back(*n);
    } else if (const Table* t = std::get_if<Table>(&r)) {
      // The hub's table is the league's: a roster it sent in a later table
      // version wins, whatever packet order binkd delivered.
      for (const Roster& ro : t->rosters) {
        int64_t& changed = s.table_changed[ro.member];
        if (t->version <= changed) continue;
        s.table[ro.member] = ro;
        changed = t->version;
      }
      s.table_version = std::max(s.table_version, t->version);
    } else if (const MemberList* m = std::get_if<MemberList>(&r)) {
      // A newer list replaces the current one; the prices of every version seen are recorded for
      // checking throws.
      if (m->version > s.members.version) s.members = *m;
      s.price_versions[m->version] = m->prices;
    }
  }
  if (relayed > 0) out.notes.push_back("passed " + std::to_string(relayed) + (relayed == 1 ? " throw" : " throws") + " on");
  // Each member whose roster Foresee changed gets a new stamp, so the next table to every link
  // carries it.
  for (const int member : foreseen) s.table_changed[member] = ++s.table_version;
  l.received.Add(p.seq);
  // The seq is recorded first, then everything below the sender's floor.
  l.received.Below(p.floor);
  l.ack_owed = l.ack_owed || NeedsAck(p);
  return out;
}

std::vector<std::string> LandThrows(State& s, const Config& c, GameLink& game, const std::vector<Throw>& throws,
                                    int64_t now) {
  std::vector<Damage> asked;
  std::vector<int> slot_of;
  for (const Throw& t : throws) {
    // found stays 0 when no slot holds the target id; that throw is then not asked of the game.
    int found = 0;
    for (const auto& [slot, held] : s.slots)
      if (held.id == t.target_id) {
        found = slot;
        asked.push_back(Damage{slot, held.alias, held.real_name, t.points, t.thrower_alias,
                               BbsName(c, s, SplitId(t.id)->first), t.hits, now});
        break;
      }
    slot_of.push_back(found);
  }
  // A player the league no longer knows here is not looked for in the game.
  const std::vector<Landed> answers = asked.empty() ? std::vector<Landed>{} : game.Land(asked);
  std::vector<std::string> lines;
  size_t k = 0;
  for (size_t i = 0; i < throws.size(); ++i) {
    const Throw& t = throws[i];
    // Answers are consumed in the order asked, one for each throw whose slot was found; a throw
    // with no slot counts as kGone.
    const Landed landed = slot_of[i] == 0 ? Landed{Landing::kGone, 0} : answers.at(k++);
    const std::string who = t.thrower_alias + "@" + BbsName(c, s, SplitId(t.id)->first);
    std::string line;
    if (landed.how == Landing::kLanded)
      line = who + " hit " + t.target_alias + " with " + std::to_string(t.hits) + " pies for " +
             std::to_string(landed.points) + " points.";
    else if (landed.how == Landing::kDead)
      line = who + " threw at " + t.target_alias + ", who is dead: the pies hit nobody.";
    else
      line = who + " threw at " + t.target_alias + ", who has left the game: the pies hit nobody.";
    // Each outcome becomes news written on this board, kept here and sent on.
    WriteNews(s, c, line, now);
    lines.push_back(line);
  }
  return lines;
}

std::vector<Standing> Standings(const State& s, const Config& c) {
  std::vector<Standing> out;
  for (const auto& [member, r] : s.table)
    for (const PlayerEntry& p : r.players) out.push_back({0, p.alias, member, BbsName(c, s, member), p.score, p.alive});
  // Highest score first, then alias, then member. Positions run 1, 2, 3 even when scores tie.
  std::sort(out.begin(), out.end(), [](const Standing& a, const Standing& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.alias != b.alias) return a.alias < b.alias;
    return a.member < b.member;
  });
  for (size_t i = 0; i < out.size(); ++i) out[i].position = static_cast<int>(i + 1);
  return out;
}

}  // namespace league
