#include "league/state.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/league_config.h"

namespace league {
namespace {

const Prices kPrices = {2, 5, 8, 5, 10, 15, 2, 5, 7};

// A game of a few players in memory.
struct FakeGame : GameLink {
  std::map<int, LivePlayer> players;
  int lands = 0;
  std::vector<LivePlayer> Roster() override {
    std::vector<LivePlayer> out;
    for (const auto& [slot, p] : players) out.push_back(p);
    return out;
  }
  Prices BoardPrices() override { return kPrices; }
  std::vector<Landed> Land(const std::vector<Damage>& damages) override {
    ++lands;
    std::vector<Landed> out;
    for (const Damage& d : damages) {
      auto it = players.find(d.slot);
      if (it == players.end() || it->second.alias != d.alias || it->second.real_name != d.real_name) {
        out.push_back({Landing::kGone, 0});
      } else if (!it->second.alive) {
        out.push_back({Landing::kDead, 0});
      } else {
        it->second.score -= d.points;
        out.push_back({Landing::kLanded, d.points});
      }
    }
    return out;
  }
};

struct Node {
  Config config;
  State state;
  FakeGame game;
};

// A hub (1) and two members (2, 3), their packets carried by hand.
struct LeagueRules : ::testing::Test {
  std::map<int, Node> nodes;
  int64_t now = 1765600000;

  void SetUp() override {
    for (int me : {1, 2, 3}) nodes[me].config = testing_support::LeagueConfig(me);
    nodes[1].game.players[1] = {1, "Boss", "Hub Sysop", 50, 0, true};
    nodes[2].game.players[4] = {4, "PIEMAN", "Pat Smith", 100, 0, true};
    nodes[3].game.players[2] = {2, "Target", "Terry Jones", 500, 20, true};
  }

  // Writes and reads the packet as the files would carry it.
  Receipt Deliver(const Packet& p) {
    Node& to = nodes[p.to];
    const Key& key = *nodes[p.from].config.LinkKey(p.to);
    const PriceBook prices = CheckPrices(to.state, to.config);
    const ReadResult r = ReadPacket(WritePacket(p, key), to.config, &prices);
    EXPECT_TRUE(r.packet) << r.reason;
    Receipt receipt = Receive(to.state, to.config, *r.packet, now);
    LandThrows(to.state, to.config, to.game, receipt.to_land, now);
    return receipt;
  }

  std::vector<Packet> Due(int me) {
    Node& n = nodes[me];
    TakeRoster(n.state, n.config, n.game.Roster(), now);
    if (n.config.IsHub()) TakeMemberList(n.state, n.config, kPrices);
    return PacketsDue(n.state, n.config, now);
  }

  // Every board writes what is due, then everything is delivered; returns
  // how many packets travelled.
  int Round() {
    std::vector<Packet> all;
    for (int me : {1, 2, 3})
      for (Packet& p : Due(me)) all.push_back(std::move(p));
    for (const Packet& p : all) Deliver(p);
    now += 60;
    return static_cast<int>(all.size());
  }

  std::string ThrowAtTarget(int hits = 7) {
    Node& a = nodes[2];
    Throw t{"", "", "PIEMAN", 3, "", "Target", 2, 10, hits, ThrowPoints(kPrices, 2, hits), 0, now};
    t.thrower_id = PlayerId(a.state, a.config, 4, "PIEMAN", "Pat Smith");
    t.target_id = nodes[3].state.table.count(3) ? nodes[3].state.table[3].players.at(0).id : "3.1";
    return QueueThrow(a.state, a.config, t);
  }
};

TEST_F(LeagueRules, AThrowLandsOnceAndEveryTableEqualsTheHubs) {
  for (int i = 0; i < 3; ++i) Round();  // rosters in, table out
  ASSERT_EQ(nodes[2].state.table.size(), 3u);
  ThrowAtTarget();
  int rounds = 0;
  while (Round() > 0 && rounds < 20) ++rounds;
  EXPECT_LE(rounds, 6);
  EXPECT_EQ(nodes[3].game.players[2].score, 500 - 70);
  EXPECT_EQ(nodes[3].game.lands, 1);
  for (int me : {2, 3}) {
    EXPECT_EQ(nodes[me].state.table, nodes[1].state.table) << "member " << me;
    EXPECT_EQ(nodes[me].state.table_version, nodes[1].state.table_version);
  }
  EXPECT_EQ(nodes[1].state.table[3].players[0].score, 430);
  // The news of the hit reaches every board.
  for (int me : {1, 2, 3})
    EXPECT_EQ(nodes[me].state.news.back().text, "PIEMAN@Alpha BBS hit Target with 7 pies for 70 points.") << me;
  // Quiet now: acknowledgements are not acknowledged, nothing waits.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Round(), 0);
  for (int me : {1, 2, 3})
    for (const auto& [peer, l] : nodes[me].state.links) {
      EXPECT_TRUE(l.pending.empty()) << me << "->" << peer;
      EXPECT_TRUE(l.received.also.empty()) << me << "<-" << peer;
    }
}

// The hub's table shows a throw as soon as the hub passes it on; the target's
// board has the last word when its player could not take it.
TEST_F(LeagueRules, TheTargetsRosterCorrectsWhatTheHubForesaw) {
  for (int i = 0; i < 3; ++i) Round();
  ThrowAtTarget();
  Deliver(Due(2).at(0));
  EXPECT_EQ(nodes[1].state.table[3].players[0].score, 430) << "foreseen as it passes";
  nodes[3].game.players[2].alive = false;  // died at Beta meanwhile
  int rounds = 0;
  while (Round() > 0 && rounds < 20) ++rounds;
  EXPECT_EQ(nodes[3].game.players[2].score, 500);
  for (int me : {1, 2, 3}) {
    EXPECT_EQ(nodes[me].state.table[3].players[0].score, 500) << me;
    EXPECT_FALSE(nodes[me].state.table[3].players[0].alive) << me;
  }
  EXPECT_EQ(nodes[2].state.news.back().text, "PIEMAN@Alpha BBS threw at Target, who is dead: the pies hit nobody.");
}

TEST_F(LeagueRules, APacketSeenTwiceIsAppliedOnceAndAcknowledgedAgain) {
  for (int i = 0; i < 3; ++i) Round();
  ThrowAtTarget();
  std::vector<Packet> up = Due(2);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(nodes[2].state.links[1].pending.size(), 1u);
  Deliver(up[0]);
  std::vector<Packet> down = Due(1);  // the throw for Beta, and Alpha's acknowledgement
  ASSERT_EQ(down.size(), 2u);
  for (const Packet& p : down) Deliver(p);
  EXPECT_TRUE(nodes[2].state.links[1].pending.empty());
  const Packet to_beta = down[0].to == 3 ? down[0] : down[1];
  EXPECT_EQ(Deliver(to_beta).taken, Taken::kDuplicate);
  EXPECT_EQ(nodes[3].game.players[2].score, 430);
  EXPECT_EQ(nodes[3].game.lands, 1);
  // The resend of Alpha's packet, after its acknowledgement was lost.
  EXPECT_EQ(Deliver(up[0]).taken, Taken::kDuplicate);
  std::vector<Packet> again = Due(1);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].to, 2);
  EXPECT_FALSE(NeedsAck(again[0])) << "only an acknowledgement";
}

TEST_F(LeagueRules, ALostAcknowledgementLeavesNoHoleBehind) {
  for (int i = 0; i < 3; ++i) Round();
  ThrowAtTarget(0);  // all missed: the table stays as it is, Alpha is owed an acknowledgement only
  Deliver(Due(2).at(0));
  int lost = 0;
  for (const Packet& p : Due(1)) {
    if (p.to == 2 && !NeedsAck(p)) ++lost;
    else Deliver(p);
  }
  ASSERT_EQ(lost, 1);
  ThrowAtTarget(3);
  Round();  // the next packets say which ones need no acknowledgement any more
  Round();
  for (int me : {1, 2, 3})
    for (const auto& [peer, l] : nodes[me].state.links) EXPECT_TRUE(l.received.also.empty()) << me << "<-" << peer;
  EXPECT_EQ(nodes[3].game.players[2].score, 500 - 30);
}

TEST_F(LeagueRules, AReusedSlotNeverInheritsTheLeagueId) {
  Node& b = nodes[3];
  TakeRoster(b.state, b.config, b.game.Roster(), now);
  const std::string first = b.state.slots[2].id;
  TakeRoster(b.state, b.config, b.game.Roster(), now);
  EXPECT_EQ(b.state.slots[2].id, first) << "the same player keeps the id";
  b.game.players[2] = {2, "Newbie", "Nora New", 0, 0, true};
  TakeRoster(b.state, b.config, b.game.Roster(), now);
  EXPECT_NE(b.state.slots[2].id, first);
  // Deleted and enrolled again between two rosters: a fresh id too.
  b.game.players.erase(2);
  TakeRoster(b.state, b.config, b.game.Roster(), now);
  b.game.players[2] = {2, "Newbie", "Nora New", 0, 0, true};
  const std::string second = PlayerId(b.state, b.config, 2, "Newbie", "Nora New");
  TakeRoster(b.state, b.config, b.game.Roster(), now);
  EXPECT_NE(b.state.slots[2].id, first);
  EXPECT_EQ(b.state.slots[2].id, second);

  // A throw at the old id finds nobody; the newcomer keeps every point.
  Throw t{"2.1", "2.1", "PIEMAN", 3, first, "Target", 1, 2, 2, 10, 1, now};
  b.state.links[1];
  const std::vector<std::string> lines = LandThrows(b.state, b.config, b.game, {t}, now);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "PIEMAN@Alpha BBS threw at Target, who has left the game: the pies hit nobody.");
  EXPECT_EQ(b.game.players[2].score, 0);
}

TEST_F(LeagueRules, AnOlderSeasonIsSetAsideAndTheHubsNewOneIsTaken) {
  for (int i = 0; i < 3; ++i) Round();
  ThrowAtTarget();
  const std::vector<Packet> old = Due(2);
  Node& hub = nodes[1];
  StartSeason(hub.state, hub.config, 2);
  for (auto& [id, l] : hub.state.links) l.season_owed = true;
  EXPECT_EQ(Receive(hub.state, hub.config, old.at(0), now).taken, Taken::kOldSeason);
  const PriceBook prices = CheckPrices(hub.state, hub.config);
  const ReadResult late = ReadPacket(WritePacket(old.at(0), hub.config.keys.at(2)), hub.config, &prices, 2);
  EXPECT_EQ(late.reason, "of season 1, before this season (2): set aside");
  EXPECT_TRUE(hub.state.links[2].outbox.empty()) << "nothing of it relayed";
  const std::vector<Packet> news = Due(1);
  ASSERT_EQ(news.size(), 2u);
  const Receipt r = Deliver(news[0]);
  EXPECT_TRUE(r.new_season);
  Node& m = nodes[news[0].to];
  EXPECT_EQ(m.state.season, 2);
  EXPECT_TRUE(m.state.links[1].pending.empty()) << "packets of the old season are void";
  EXPECT_EQ(m.state.members.version, hub.state.members.version);

  // Only the hub begins a season: a member's packet of a later one is refused.
  Packet ahead{7, 3, 2, 1, 50, now, 1, {Ack{}}};
  EXPECT_EQ(Receive(hub.state, hub.config, ahead, now).taken, Taken::kFutureSeason);
  EXPECT_EQ(hub.state.season, 2);
}

// The hub's sysop changes the prices while a throw counted with the old ones
// is on its way: it is still taken, and lands as it was counted.
TEST_F(LeagueRules, APriceChangeOnTheWayStrandsNoThrow) {
  for (int i = 0; i < 3; ++i) Round();
  ThrowAtTarget();
  const std::vector<Packet> up = Due(2);
  Prices dearer = kPrices;
  dearer[4] = 12;
  TakeMemberList(nodes[1].state, nodes[1].config, dearer);
  EXPECT_EQ(Deliver(up.at(0)).taken, Taken::kApplied);
  int rounds = 0;
  while (Round() > 0 && rounds < 20) ++rounds;
  EXPECT_EQ(nodes[3].game.players[2].score, 430);
}

TEST(SeqSet, KeepsOnlyTheNumbersAboveAGap) {
  SeqSet q;
  for (int64_t n : {1, 2, 4, 5, 7}) q.Add(n);
  EXPECT_EQ(q.upto, 2);
  EXPECT_EQ(q.also, (std::set<int64_t>{4, 5, 7}));
  q.Add(3);
  EXPECT_EQ(q.upto, 5);
  EXPECT_EQ(q.also, (std::set<int64_t>{7}));
  q.Below(7);
  EXPECT_EQ(q.upto, 7);
  EXPECT_TRUE(q.also.empty());
  EXPECT_TRUE(q.Has(6));
  EXPECT_FALSE(q.Has(8));
}

}  // namespace
}  // namespace league
