// The bulletin in each form: the screens as a terminal shows them, the web
// page as a parser reads it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "admin/bulletin.h"
#include "admin/commands.h"
#include "game/files.h"
#include "line/utf8_codec.h"
#include "tests/support/door_harness.h"
#include "tests/support/vterm_screen.h"

namespace {

using testing_support::TempDir;
using testing_support::VtScreen;

// Texts placed at 1-based columns of one row, trailing blanks removed.
std::string RowOf(std::vector<std::pair<int, std::string>> cells) {
  // Lays each text into an 80-blank row at index column - 1, so column 7 starts at index 6, then
  // trims the row so it compares with a VtScreen row.
  std::string row(80, ' ');
  for (const auto& [col, text] : cells) row.replace(static_cast<size_t>(col - 1), text.size(), text);
  return zolt::TrimTrailing(row);
}

struct BulletinTest : ::testing::Test {
  TempDir dir;

  void SetUp() override {
    std::string message;
    ASSERT_TRUE(zolt::InitGameDirectory(dir.path(), message)) << message;
    // Three players whose aliases need HTML escaping or CP437 conversion, one of them with a
    // negative score.
    Put(1, "John Smith", "PIEMAN", 120, "261213");
    Put(2, "Bob Jones", "<B&B>", 980, "261212");
    Put(3, "Ann Lee", "\xa4" "ANDU", -40, "261101");  // CP437 n with tilde
    // Two visits on the 13th, with another day's entry between runs: the
    // game lists the first run of the date only.
    Log(1, "261212", "BOB", "PIEMAN", 10);
    Log(2, "261213", "PIEMAN", "<B&B>", 35);
    Log(3, "261213", "PIEMAN", "\xa4" "ANDU", -5);
    Log(4, "261214", "BOB", "PIEMAN", 1);
    Log(5, "261213", "LATE", "PIEMAN", 2);
  }

  void Put(int slot, const std::string& name, const std::string& alias, int32_t score, const std::string& date) {
    zolt::PlayerFile file;
    zolt::PlayerRecord r = file.Read(slot);
    r.RealName = zolt::Padded(name, 30);
    r.Alias = zolt::Padded(alias, 20);
    r.Score = score;
    r.LastDate = date;
    file.Write(slot, r);
  }

  void Log(int slot, const std::string& date, const std::string& thrower, const std::string& target, int16_t damage) {
    // Each log record holds the date, two blanks, then the thrower and the target each padded to
    // 20, which fills bytes 0 to 47. The damage follows as 16 bits, low byte first, at bytes 48
    // and 49, so -5 is stored as FB FF.
    zolt::SlotFile file(zolt::kLogFile);
    std::array<uint8_t, zolt::kRecordSize> b{};
    const std::string text = date + "  " + zolt::Padded(thrower, 20) + zolt::Padded(target, 20);
    std::copy(text.begin(), text.end(), b.begin());
    b[48] = static_cast<uint8_t>(damage & 0xFF);
    b[49] = static_cast<uint8_t>((damage >> 8) & 0xFF);
    file.Write(slot, b);
  }

  std::string Bulletin(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"bulletin"};
    args.insert(args.end(), options.begin(), options.end());
    std::ostringstream out, err;
    std::istringstream in;
    admin::Io io{out, err, in, false, core::DateTime{.year = 2026, .month = 12, .day = 13}};
    // Uses EXPECT rather than ASSERT, so a failing run still returns what it printed.
    EXPECT_EQ(admin::Run(args, io), 0) << err.str();
    return out.str();
  }
};

// Rows as an 80-column terminal shows the bulletin, where places and scores carry the leading
// blank of a non-negative number.
const std::vector<std::string> kRows = {
    "ZOLT high scores",
    "",
    RowOf({{1, "NBR"}, {7, "NAME"}, {33, "SCORE"}, {50, "DATE"}}),
    RowOf({{1, " 1"}, {7, "<B&B>"}, {35, " 980"}, {50, "261212"}}),
    RowOf({{1, " 2"}, {7, "PIEMAN"}, {35, " 120"}, {50, "261213"}}),
    RowOf({{1, " 3"}, {7, "\xf1" "ANDU"}, {35, "-40"}, {50, "261101"}}),  // as Latin-1
    "",
    "Activity of 261213",
    "PIEMAN  did  35 points worth of damage to <B&B>",
    "PIEMAN  did -5 points worth of damage to \xf1" "ANDU",
};

// The screen of a caller whose BBS turns CP437 into UTF-8 for the terminal.
void Show(VtScreen& screen, const std::string& cp437) { screen.Feed(line::Cp437ToUtf8(cp437)); }

TEST_F(BulletinTest, AnsiAndTextShowTheListingOnAnyTerminal) {
  const std::string ansi = Bulletin({});  // ANSI is the default
  const std::string text = Bulletin({"--format", "text"});
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  for (const std::string* form : {&ansi, &text}) {
    SCOPED_TRACE(form == &ansi ? "ansi" : "text");
    // Checks only the first line end: the first LF must come right after the first CR.
    EXPECT_EQ(form->find("\n"), form->find("\r\n") + 1);  // lines end in CR LF, as BBS files do
    // The raw bulletin keeps the CP437 byte, and only Show turns it into UTF-8 for the terminal.
    EXPECT_NE(form->find("\xa4" "ANDU"), std::string::npos);  // CP437 as the BBS sends it
    VtScreen screen(25, 80, true);
    Show(screen, *form);
    for (size_t r = 0; r < kRows.size(); ++r) EXPECT_EQ(screen.Row(static_cast<int>(r) + 1), kRows[r]) << r;
    // The row after the last expected one must be blank, so nothing extra is printed.
    EXPECT_EQ(screen.Row(static_cast<int>(kRows.size()) + 1), "");
  }
  // The listing's colours: header light magenta, places yellow, names,
  // scores and dates light green, the date yellow, the day's lines light magenta.
  VtScreen screen(25, 80, true);
  Show(screen, ansi);
  // Foreground and Background take a row and then a column, both 1-based: row 4, column 2 is the
  // digit of place 1, and column 36 is the first digit of its score.
  EXPECT_EQ(screen.Foreground(1, 1), 10);
  EXPECT_EQ(screen.Foreground(3, 1), 13);
  EXPECT_EQ(screen.Foreground(3, 50), 13);
  EXPECT_EQ(screen.Foreground(4, 2), 14);
  EXPECT_EQ(screen.Foreground(4, 7), 10);
  EXPECT_EQ(screen.Foreground(4, 36), 10);
  EXPECT_EQ(screen.Foreground(4, 50), 10);
  EXPECT_EQ(screen.Foreground(8, 1), 14);
  EXPECT_EQ(screen.Foreground(9, 1), 13);
  EXPECT_EQ(screen.Background(9, 1), 0);
}

TEST_F(BulletinTest, AnotherDayAndADayWithoutThrows) {
  VtScreen screen(25, 80, true);
  // Passes --format=text as one argument, and asks for a date other than the Io's.
  Show(screen, Bulletin({"--format=text", "--date", "261212"}));
  EXPECT_EQ(screen.Row(8), "Activity of 261212");
  EXPECT_EQ(screen.Row(9), "BOB  did  10 points worth of damage to PIEMAN");
  // That day has a single entry, so the row after it is blank.
  EXPECT_EQ(screen.Row(10), "");
  VtScreen none(25, 80, true);
  // A day with no entries gets the placeholder line under its heading.
  Show(none, Bulletin({"--format", "text", "--date", "250101"}));
  EXPECT_EQ(none.Row(9), "Nobody was hit that day.");
}

// Tags, in order, with the text between them; fails on a tag left open or
// closed out of turn.
struct Html {
  std::vector<std::string> cells;  // text of each td
  std::vector<std::string> items;  // text of each li
  std::string title;
  // Set to false when a '<' is never closed, when a closing tag does not match the innermost open
  // one, or when tags are still open at the end.
  bool balanced = true;
};

std::string Unescape(std::string s) {
  // &amp; is undone last, so &amp;lt; becomes &lt; and not <. Moving past each replacement keeps
  // it from being read again.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  }
  return s;
}

Html Parse(const std::string& page) {
  Html h;
  std::vector<std::string> open;
  std::string text;
  // Text is gathered between tags and cleared at each opening tag, so a td or li keeps only the
  // text since its own opening tag; the title is not unescaped.
  for (size_t at = 0; at < page.size();) {
    if (page[at] != '<') {
      text += page[at++];
      continue;
    }
    const size_t end = page.find('>', at);
    // The comma operator sets balanced to false and then returns h.
    if (end == std::string::npos) return h.balanced = false, h;
    std::string tag = page.substr(at + 1, end - at - 1);
    at = end + 1;
    // Neither <!DOCTYPE> nor meta has a closing tag, so neither is pushed onto the open list.
    if (tag[0] == '!') continue;
    const bool closing = tag[0] == '/';
    // The name runs to the first blank, or to the end of the tag when it has no blank.
    std::string name = tag.substr(closing ? 1 : 0, tag.find_first_of(" >", 0) - (closing ? 1 : 0));
    if (name == "meta") continue;  // a void element
    if (!closing) {
      open.push_back(name);
      text.clear();
      continue;
    }
    if (open.empty() || open.back() != name) return h.balanced = false, h;
    open.pop_back();
    if (name == "td") h.cells.push_back(Unescape(text));
    if (name == "li") h.items.push_back(Unescape(text));
    if (name == "title") h.title = text;
    text.clear();
  }
  h.balanced = h.balanced && open.empty();
  return h;
}

TEST_F(BulletinTest, WebPageIsWholeAndEscaped) {
  const std::string page = Bulletin({"--format", "html"});
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_EQ(page.find("<B&B>"), std::string::npos);  // only ever escaped
  const Html h = Parse(page);
  ASSERT_TRUE(h.balanced) << page;
  EXPECT_EQ(h.title, "ZOLT high scores");
  // Cells come row by row as place, alias, score and date, and the CP437 byte reads back as UTF-8.
  EXPECT_EQ(h.cells, (std::vector<std::string>{"1", "<B&B>", "980", "261212", "2", "PIEMAN", "120", "261213", "3",
                                               "\xc3\xb1" "ANDU", "-40", "261101"}));
  EXPECT_EQ(h.items, (std::vector<std::string>{"PIEMAN  did  35 points worth of damage to <B&B>",
                                               "PIEMAN  did -5 points worth of damage to \xc3\xb1" "ANDU"}));
}

TEST_F(BulletinTest, JsonForScripts) {
  // The exact text is checked: the top-level keys sit on their own lines, and each player and each
  // log entry takes one line.
  EXPECT_EQ(Bulletin({"--format", "json"}),
            "{\n  \"date\": \"261213\",\n  \"players\": [\n"
            "    {\"position\": 1, \"alias\": \"<B&B>\", \"score\": 980, \"lastdate\": \"261212\"},\n"
            "    {\"position\": 2, \"alias\": \"PIEMAN\", \"score\": 120, \"lastdate\": \"261213\"},\n"
            "    {\"position\": 3, \"alias\": \"\xc3\xb1" "ANDU\", \"score\": -40, \"lastdate\": \"261101\"}\n  ],\n"
            "  \"activity\": [\n"
            "    {\"thrower\": \"PIEMAN\", \"target\": \"<B&B>\", \"damage\": 35},\n"
            "    {\"thrower\": \"PIEMAN\", \"target\": \"\xc3\xb1" "ANDU\", \"damage\": -5}\n  ]\n}\n");
}

TEST_F(BulletinTest, OutFileIsWrittenWholeWhereTheSysopStands) {
  const TempDir elsewhere;  // now the current directory
  std::ostringstream out, err;
  std::istringstream in;
  admin::Io io{out, err, in, false, core::DateTime{.year = 2026, .month = 12, .day = 13}};
  // -C points at the game directory, yet --out is taken relative to the current directory, and
  // nothing is written to out.
  ASSERT_EQ(admin::Run({"-C", dir.path(), "bulletin", "--format", "text", "--out", "bull1.txt"}, io), 0)
      << err.str();
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(dir.Exists("bull1.txt"));
  VtScreen screen(25, 80, true);
  Show(screen, elsewhere.Read("bull1.txt"));
  // Row 5 is the second player's row, PIEMAN.
  EXPECT_EQ(screen.Row(5), kRows[4]);
}

}  // namespace
