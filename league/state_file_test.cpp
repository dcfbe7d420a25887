/*
 * Checks that StateText and StateFromText round-trip a State with every field set, and that
 * damaged text fails with std::runtime_error.
 */
#include "league/state_file.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace league {
namespace {

// Every field away from its default, so a field the file forgets shows.
TEST(LeagueStateFile, EveryFieldReadsBack) {
  Config c;
  c.league = 7;
  c.me = 1;
  c.hub = 1;
  // The reader rebuilds records through RecordFromJson with this Config.
  c.members = {{1, *ParseAddress("99:1/1@league"), "Hub"}, {2, *ParseAddress("99:1/2@league"), "Alpha"}};
  State s;
  s.season = 3;
  Link& l = s.links[2];
  l.next_seq = 9;
  l.received.upto = 4;
  l.received.also = {6, 8};
  l.ack_owed = true;
  l.last_heard = 1765600000;
  l.pending = {{7, "zolt-7-s3-1to2-7-r2.zlp", 1765500000, 2}};
  // One News and one Throw, so outbox records of either kind must come back as the same kind.
  l.outbox = {News{"1.4", "Season 3", 5}, Throw{"1.2", "1.1", "BOSS", 2, "2.3", "Dög", 3, 4, 2, 30, 1, 6}};
  l.table_sent = 5;
  l.members_sent = 2;
  l.season_owed = true;
  s.slots[12] = {"1.5", "BOSS", "Hugh Boss"};
  s.next_player = 6;
  s.next_throw = 3;
  s.next_news = 5;
  s.roster_version = 8;
  s.roster_sent = {{"1.5", "BOSS", -200, 20, false}};
  s.table_version = 5;
  s.table[2] = {2, 4, 1765600000, {{"2.3", "Dög", 17, 0, true}}};
  s.table_changed[2] = 5;
  // A member list of version 2, so it is written as an object rather than null.
  s.members = {2, {{1, "99:1/1@league", "Hub"}}, {2, 5, 8, 5, 10, 15, 2, 5, 7}};
  s.price_versions[2] = s.members.prices;
  s.throws_seen[2].upto = 11;
  s.news_seen[2].also = {3};
  s.news.push_back({"2.2", "news", 9});

  const std::string text = StateText(s);
  const State back = StateFromText(text, c);
  // Writing the read-back state again must give the same text, so a value dropped or changed on
  // the way in shows.
  EXPECT_EQ(StateText(back), text);
  EXPECT_EQ(back.links.at(2).pending, l.pending);
  EXPECT_EQ(back.links.at(2).outbox, l.outbox);
  EXPECT_EQ(back.links.at(2).received, l.received);
  EXPECT_EQ(back.slots.at(12), s.slots.at(12));
  EXPECT_EQ(back.table, s.table);
  EXPECT_EQ(back.members, s.members);
  EXPECT_EQ(back.price_versions, s.price_versions);
  EXPECT_EQ(back.roster_sent, s.roster_sent);
  EXPECT_EQ(back.news.back(), s.news.back());

  // Half the text is not valid JSON; the parse error is rethrown as std::runtime_error.
  EXPECT_THROW(StateFromText(text.substr(0, text.size() / 2), c), std::runtime_error);
  // An empty object lacks the season key, so the first at() fails.
  EXPECT_THROW(StateFromText("{}", c), std::runtime_error);
}

}  // namespace
}  // namespace league
