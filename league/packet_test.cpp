/*
 * Tests the league packet reader and writer. Packets built here are written with one link's key,
 * read back at the hub (Board(1)) or at member 3, and compared whole. Refusals edit one value of a
 * good packet; where the tag would refuse the edit first, the body is signed again, so the value
 * check itself must name the reason. Other tests cover which board may send which record, throws
 * checked against the price list they name, ThrowPoints' cap, the single spelling of an id, and
 * testdata packets that other tools wrote.
 */
#include "league/packet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/league_config.h"

namespace league {
namespace {

// Indices 4 and 5 hold the hit points of pies 2 and 3 (10 and 15). So the sample throw's 7 hits of
// pie 2 make its 70 points, and 4 hits of pie 3 make 60.
const Prices kPrices = {2, 5, 8, 5, 10, 15, 2, 5, 7};
// Only list version 0, with the flag false: a throw naming any other list is refused, as the
// "prices never sent" case shows.
const PriceBook kBook{{{0, kPrices}}, false};

Config Board(int me) { return testing_support::LeagueConfig(me); }

// Throw 2.5 by PIEMAN (player 2.1) at player 3.9 of member 3: pie 2, 10 pies, 7 hits, 70 points,
// counted with price list 0.
Throw AThrow() {
  return Throw{"2.5", "2.1", "PIEMAN", 3, "3.9", "Ünder Dög", 2, 10, 7, 70, 0, 1765600000};
}

// From member 2 to the hub, league 7 season 1, seq 4 with floor 2. It carries each record kind a
// member sends: a roster, a throw, news, and an ack of 3 and below plus 5 and 9.
Packet FromAlpha() {
  Packet p{7, 1, 2, 1, 4, 1765600000, 2, {}};
  p.records.push_back(Roster{2, 3, 1765600000, {{"2.1", "PIEMAN", 120, 10, true}, {"2.4", "Sly", -12000, 0, false}}});
  p.records.push_back(AThrow());
  p.records.push_back(News{"2.8", "PIEMAN@Alpha BBS hit Ünder Dög.", 1765600000});
  p.records.push_back(Ack{3, {5, 9}});
  return p;
}

TEST(LeaguePacket, EveryRecordReadsBackAsWritten) {
  const Config hub = Board(1);
  const Packet p = FromAlpha();
  const std::string bytes = WritePacket(p, hub.keys.at(2));
  const ReadResult r = ReadPacket(bytes, hub, &kBook);
  ASSERT_TRUE(r.packet) << r.reason;
  EXPECT_EQ(*r.packet, p);

  // The hub's packet to member 3 (seq 9, floor 9) uses the kinds only the hub sends. Member 3
  // reads it with no price book, and the throw targets member 3, so it is taken there.
  Packet down{7, 1, 1, 3, 9, 1765600001, 9, {}};
  down.records.push_back(SeasonStart{2});
  down.records.push_back(MemberList{4, {{1, "99:1/1@league", "Hub BBS"}, {3, "99:1/3@league", "Beta BBS"}}, kPrices});
  down.records.push_back(Table{12, {std::get<Roster>(p.records[0])}});
  down.records.push_back(AThrow());
  const ReadResult d = ReadPacket(WritePacket(down, hub.keys.at(3)), Board(3), nullptr);
  ASSERT_TRUE(d.packet) << d.reason;
  EXPECT_EQ(*d.packet, down);
  // A packet whose only record is an Ack needs no ack back, so an ack is never acknowledged in
  // turn.
  EXPECT_TRUE(NeedsAck(down));
  EXPECT_FALSE(NeedsAck(Packet{7, 1, 1, 3, 10, 0, 1, {Ack{9, {}}}}));
}

// Every refusal names its reason; nothing of the packet is returned.
TEST(LeaguePacket, RefusesBadInputWithAReason) {
  const Config hub = Board(1);
  const std::string good = WritePacket(FromAlpha(), hub.keys.at(2));
  // Replaces only the first occurrence of FROM. A FROM missing from the packet fails the test
  // instead of yielding an unchanged packet.
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string b = good;
    const size_t at = b.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    b.replace(at, from.size(), to);
    return b;
  };
  // Re-signed after the change, so the value checks are what refuses it.
  auto resigned = [&](const std::string& from, const std::string& to, int key = 2) {
    std::string b = edited(from, to);
    // The tag covers everything before the last "HMAC-SHA256 " line, so the body is cut there and
    // a fresh tag is appended with the chosen link's key; key 3 makes the "wrong key" case.
    const std::string body = b.substr(0, b.rfind("HMAC-SHA256 "));
    return body + "HMAC-SHA256 " + Tag(hub.keys.at(key), body) + "\n";
  };
  std::string flipped = good;
  // +8 skips the 7 characters of "time": and the number's first digit. Flipping bit 0 of an ASCII
  // digit always gives another digit.
  flipped[flipped.find("\"time\":1765600000") + 8] ^= 0x01;  // still JSON, another time
  struct Case {
    std::string name, bytes, reason;
  } cases[] = {
      {"empty", "", "not a league packet"},
      {"other mail", "\x02\x00some .pkt bytes", "not a league packet"},
      {"truncated", good.substr(0, good.size() - 10), "truncated"},
      {"cut in the body", good.substr(0, 80), "truncated"},
      {"no body", std::string(kPacketMagic) + "HMAC-SHA256 " + std::string(64, '0') + "\n", "not JSON"},
      {"not JSON", resigned("{\"floor\"", "[\"floor\""), "not JSON"},
      {"a later format", resigned("\"format\":1", "\"format\":2"), "format 2"},
      {"flipped byte", flipped, "tag is wrong"},
      {"wrong key", resigned("\"seq\":4", "\"seq\":5", 3), "tag is wrong"},
      {"another league", resigned("\"league\":7", "\"league\":8"), "of league 8"},
      {"unknown member", resigned("\"from\":2", "\"from\":9"), "whom the configuration does not know"},
      {"not for us", resigned("\"to\":1", "\"to\":3"), "addressed to member 3"},
      {"alias too long", resigned("\"PIEMAN\"", "\"PIEMANPIEMANPIEMANPIE\""), "longer than 20 characters"},
      {"control character", resigned("\"Sly\"", "\"S\\u0007y\""), "control character"},
      {"count above a visit", resigned("\"count\":10", "\"count\":40000"), "\"count\" is 40000"},
      {"more hits than pies", resigned("\"hits\":7", "\"hits\":11"), "\"hits\" is 11"},
      {"points the prices cannot give", resigned("\"points\":70", "\"points\":71"), "points 71 are not what 7 hits"},
      {"prices never sent", resigned("\"prices\":0", "\"prices\":4"), "member list 4, which the hub never sent"},
      {"a fraction", resigned("\"PIEMAN\",120,", "\"PIEMAN\",120.5,"), "not a whole number"},
      {"eaten past 100", resigned("\"PIEMAN\",120,10,", "\"PIEMAN\",120,101,"), "\"eaten\" is 101"},
      {"a player short of a field", resigned("\"PIEMAN\",120,10,true]", "\"PIEMAN\",120,10]"), "is not [id, alias"},
      {"roster of another", resigned("{\"member\":2", "{\"member\":3"), "is not of member 3"},
      {"throw of another board", resigned("\"id\":\"2.5\"", "\"id\":\"3.5\""), "the thrower is not of the board"},
      {"unknown record", resigned("\"type\":\"news\"", "\"type\":\"gossip\""), "unknown type"},
      {"an id with a leading zero", resigned("\"id\":\"2.5\"", "\"id\":\"2.05\""), "is no id"},
      {"a negative sequence", resigned("\"seq\":4", "\"seq\":-4"), "\"seq\" is -4"},
      {"a huge number", resigned("\"seq\":4", "\"seq\":18446744073709551615"), "out of range"},
  };
  // Each case must be refused, and only a substring of the reason is pinned, so the wording around
  // it may change.
  for (const Case& k : cases) {
    const ReadResult r = ReadPacket(k.bytes, hub, &kBook);
    EXPECT_FALSE(r.packet) << k.name;
    EXPECT_NE(r.reason.find(k.reason), std::string::npos) << k.name << ": " << r.reason;
  }
}

TEST(LeaguePacket, OnlyTheHubSpeaksForTheLeague) {
  const Config hub = Board(1);
  // Member 2's table is correctly signed for its link, yet the hub refuses it because only the hub
  // sends tables.
  Packet p{7, 1, 2, 1, 1, 0, 1, {Table{1, {}}}};
  EXPECT_NE(ReadPacket(WritePacket(p, hub.keys.at(2)), hub, nullptr).reason.find("only the hub"), std::string::npos);
  // A member takes throws at its own players only.
  Packet down{7, 1, 1, 2, 1, 0, 1, {AThrow()}};
  // The throw targets member 3, so member 2 refuses it although the hub sent it.
  const ReadResult r = ReadPacket(WritePacket(down, hub.keys.at(2)), Board(2), nullptr);
  EXPECT_NE(r.reason.find("not of this board"), std::string::npos) << r.reason;
  // Members have no link with each other.
  Packet side{7, 1, 3, 2, 1, 0, 1, {Ack{}}};
  // Member 3 writing to member 2 is refused as having no link, though the packet is otherwise well
  // formed.
  EXPECT_NE(ReadPacket(WritePacket(side, hub.keys.at(2)), Board(2), nullptr).reason.find("no link"), std::string::npos);
}

// The hub changed its prices while a throw counted with the old ones was on
// its way: each throw is checked with the prices it names.
TEST(LeaguePacket, AThrowIsCheckedWithThePricesItWasCountedWith) {
  const Config hub = Board(1);
  Prices dearer = kPrices;
  dearer[4] = 12;  // hit points of pie 2
  // List 2 makes pie 2 worth 12 a hit, so 7 hits give 84. Each case pairs a list with its own
  // points (taken) or with the other list's points (refused).
  const PriceBook book{{{1, kPrices}, {2, dearer}}, false};
  struct Case {
    int64_t prices;
    int points;
    bool ok;
  } cases[] = {{1, 70, true}, {2, 84, true}, {2, 70, false}, {1, 84, false}};
  for (const Case& k : cases) {
    Throw t = AThrow();
    t.prices = k.prices;
    t.points = k.points;
    const Packet p{7, 1, 2, 1, 1, 0, 1, {t}};
    EXPECT_EQ(ReadPacket(WritePacket(p, hub.keys.at(2)), hub, &book).packet.has_value(), k.ok)
        << "list " << k.prices << ", " << k.points << " points";
  }
  // A member trusts the hub for a list it never had.
  Throw t = AThrow();
  t.prices = 9;
  const Packet down{7, 1, 1, 3, 1, 0, 1, {t}};
  // List 9 is in neither book. The true flag, which CheckPrices sets on every board but the hub,
  // lets the member take it.
  const PriceBook members_book{{{1, kPrices}}, true};
  EXPECT_TRUE(ReadPacket(WritePacket(down, hub.keys.at(3)), Board(3), &members_book).packet);
}

TEST(LeaguePacket, ThrowPointsFollowTheGamesCap) {
  // Pie 3 at 15 a hit times 4 hits gives 60; zero hits give 0.
  EXPECT_EQ(ThrowPoints(kPrices, 3, 4), 60);
  EXPECT_EQ(ThrowPoints(kPrices, 1, 0), 0);
  Prices big = kPrices;
  big[5] = 1000;
  EXPECT_EQ(ThrowPoints(big, 3, 20), 20000);
  // 21 hits at 1000 make 21000, past 20000, so the blow counts 10000 instead.
  EXPECT_EQ(ThrowPoints(big, 3, 21), 10000) << "the game caps a blow past 20000 at 10000";
}

TEST(LeagueId, OneSpellingPerId) {
  EXPECT_EQ(SplitId("2.15"), (std::pair<int, int64_t>{2, 15}));
  EXPECT_EQ(MakeId(65535, 1), "65535.1");
  // Each id is a board 1 to 65535, a dot and a positive serial, with no leading zeros. Any other
  // spelling, including 0.5, 2.0 and 65536.1, is refused, so each id has exactly one text.
  for (const char* bad : {"", ".", "2.", ".5", "0.5", "02.5", "2.05", "2.0", "65536.1", "2.5.1", "2,5", "x.1"})
    EXPECT_FALSE(SplitId(bad)) << bad;
}

}  // namespace
}  // namespace league

namespace league {
namespace {

// The fuzzer's seeds, written by another JSON writer and HMAC maker: the
// format is the bytes, not this program's way of writing them.
TEST(LeaguePacket, ReadsPacketsOtherToolsWrote) {
  // ZOLT_SOURCE_DIR comes from the build. A missing file reads as empty, and the ASSERT then fails
  // with the reader's reason.
  const std::string dir = std::string(ZOLT_SOURCE_DIR) + "/league/testdata/";
  const Config hub = Board(1), member = Board(3);
  struct Case {
    const char* file;
    const Config* at;
    size_t records;
  } cases[] = {{"packet_to_hub", &hub, 4}, {"packet_to_member", &member, 5}};
  for (const Case& k : cases) {
    std::ifstream in(dir + k.file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const PriceBook book{{{1, kPrices}}, false};
    const ReadResult r = ReadPacket(bytes, *k.at, &book);
    ASSERT_TRUE(r.packet) << k.file << ": " << r.reason;
    EXPECT_EQ(r.packet->records.size(), k.records) << k.file;
  }
}

}  // namespace
}  // namespace league
