/*
 * Tests that league.cfg round-trips, the problem messages ParseConfig and CheckConfig give for
 * broken files, the key rules for a member, WithSeason's line-preserving rewrite and the link-key
 * helpers.
 */
#include "league/config.h"

#include <gtest/gtest.h>

namespace league {
namespace {

// A hub configuration that passes CheckConfig: one key per member other than the hub, none for the
// hub, and member 3 at a point address.
Config Hub() {
  Config c;
  c.league = 7;
  c.name = "Pie League";
  c.season = 3;
  c.me = 1;
  c.hub = 1;
  c.members = {{1, *ParseAddress("99:1/1@league"), "Hub BBS"},
               {2, *ParseAddress("99:1/2@league"), "Alpha BBS"},
               {3, *ParseAddress("99:1/3.4@league"), "Beta's Place"}};
  c.outbound = "/srv/ftn/out";
  c.outbound_zone = 99;
  c.inbound = "/srv/ftn/in";
  c.spool = "/srv/ftn/zolt";
  c.keys[2] = *KeyFromHex(std::string(64, 'a'));
  c.keys[3] = *KeyFromHex(std::string(64, 'B'));
  c.resend_hours = 12;
  return c;
}

TEST(LeagueConfig, WrittenFileReadsBackWithoutProblems) {
  const Config c = Hub();
  const Parsed p = ParseConfig(ConfigText(c));
  // problems[0] is streamed only when the expectation fails, and then problems is not empty.
  EXPECT_TRUE(p.problems.empty()) << p.problems[0];
  // Comparing the written texts covers every field ConfigText writes, key hex and outbound zone
  // included.
  EXPECT_EQ(ConfigText(p.config), ConfigText(c));
  EXPECT_TRUE(CheckConfig(p.config).empty());
  EXPECT_EQ(p.config.members[2].name, "Beta's Place");
  EXPECT_EQ(p.config.resend_hours, 12);
}

TEST(LeagueConfig, TellsWhatIsWrong) {
  struct Case {
    std::string change;  // appended to a good file, "-word" drops that line, "a=>b" replaces a
    std::string problem;
  } cases[] = {
      {"key 2 " + std::string(62, 'a'), "line 25: key needs 64 hexadecimal digits"},
      {"member 2 99:1/9@league Again BBS", "member 2 is listed twice"},
      {"member 4 99:1/2@league Twin BBS", "the address 99:1/2@league is listed for two members"},
      {"member 4 99:1/4@league Late BBS", "no key for member 4"},
      {"hub 9", "hub is given twice"},
      {"colour red", "unknown setting \"colour\""},
      {"-spool", "no spool line"},
      {"-season", "no season line"},
      {"member 5 1:2 Somewhere", "needs an FTN address"},
      {"resend-hours 12=>resend-hours 0", "resend-hours takes a number of hours"},
      {"key 9 " + std::string(64, 'c'), "a key for member 9, who is not listed"},
      {"key 1 " + std::string(64, 'c'), "a key for the hub itself"},
      {"member 5 99:1/5@league " + std::string(61, 'x'), "member 5: a BBS name longer than 60 characters"},
  };
  for (const Case& k : cases) {
    std::string text = ConfigText(Hub());
    // "a=>b" replaces the first occurrence of a, "-word" deletes the line starting with "word ",
    // and anything else is appended as a new line.
    if (const size_t arrow = k.change.find("=>"); arrow != std::string::npos) {
      const std::string from = k.change.substr(0, arrow);
      text.replace(text.find(from), from.size(), k.change.substr(arrow + 2));
    } else if (k.change[0] == '-') {
      // The leading "\n" and trailing space match the setting at a line start, not a comment that
      // mentions the word.
      const size_t at = text.find("\n" + k.change.substr(1) + " ");
      text.erase(at + 1, text.find('\n', at + 1) - at);
    } else {
      text += k.change + "\n";
    }
    const Parsed p = ParseConfig(text);
    std::vector<std::string> all = p.problems;
    // Parse and check problems are pooled, so a case passes whichever stage reports it.
    for (const std::string& s : CheckConfig(p.config)) all.push_back(s);
    std::string joined;
    for (const std::string& s : all) joined += s + "\n";
    EXPECT_NE(joined.find(k.problem), std::string::npos) << k.change << " gave:\n" << joined;
  }
}

TEST(LeagueConfig, AMemberHoldsOnlyItsOwnKey) {
  Config c = Hub();
  // Member 2's view of the hub's file: it still holds key 3, which a member must not.
  c.me = 2;
  EXPECT_EQ(CheckConfig(c), std::vector<std::string>{"keys of other members: a member holds only its own"});
  c.keys.erase(3);
  EXPECT_TRUE(CheckConfig(c).empty());
  ASSERT_TRUE(c.LinkKey(1));
  // A member's key for its link to the hub is stored under its own id, 2.
  EXPECT_EQ(*c.LinkKey(1), c.keys[2]);
  EXPECT_FALSE(c.LinkKey(3)) << "members speak to each other through the hub only";
  c.keys.clear();
  EXPECT_EQ(CheckConfig(c), std::vector<std::string>{"no key for this board (key 2 HEX)"});
}

TEST(LeagueConfig, NewSeasonKeepsTheSysopsLines) {
  // The comment on the season line goes with it, while the CR LF endings and all other lines stay
  // byte for byte.
  const std::string text = "# my league\r\nleague 7\r\n  season 2   # since May\r\nme 1\r\n";
  EXPECT_EQ(WithSeason(text, 3), "# my league\r\nleague 7\r\nseason 3\r\nme 1\r\n");
}

// Tag must give a fixed hex value for key bytes 0 to 31; a changed message byte or a truncated tag
// fails TagMatches, and a non-hex digit makes KeyFromHex fail.
TEST(LinkKey, HmacSha256AsTheStandardDefinesIt) {
  Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(i);
  const std::string tag = Tag(k, "hello");
  EXPECT_EQ(tag, "53c40272a70c15ca4ee0af4df1f155fd6c41e00ce2307d8987ecd4bb36a7e990");
  EXPECT_TRUE(TagMatches(k, "hello", tag));
  EXPECT_FALSE(TagMatches(k, "hellO", tag));
  EXPECT_FALSE(TagMatches(k, "hello", tag.substr(0, 63)));
  EXPECT_NE(FreshKey(), FreshKey());
  EXPECT_EQ(KeyFromHex(KeyHex(k)), k);
  EXPECT_FALSE(KeyFromHex(std::string(63, '0') + "g"));
}

}  // namespace
}  // namespace league
