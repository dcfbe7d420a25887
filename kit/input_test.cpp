#include <gtest/gtest.h>

#include <vector>

#include "kit/door.h"
#include "kit/input.h"
#include "kit/keys.h"
#include "tests/support/door_harness.h"

namespace {

using testing_support::DoorHarness;

struct InputTest : ::testing::Test {
  InputTest() { h.RemoteAnsiCaller(); }
  // The game's nine-character question.
  void AskNine() {
    kit::PromptInput(d, {.maxLen = 9, .timeout = 180, .echoFg = kit::kBrightWhite,
                         .prompt = "Name? ", .promptFg = kit::kYellow, .row = 21, .col = 1,
                         .echo = 1});
  }
  // An open answer: no length or time limit.
  void AskOpen(int row) {
    kit::PromptInput(d, {.echoFg = kit::kBrightWhite, .promptFg = kit::kYellow, .row = row,
                         .col = 1, .echo = 1});
  }
  DoorHarness h;
  kit::Door& d = h.door;
};

TEST_F(InputTest, CommandPromptReturnsOnFirstCharacter) {
  h.port.Type("qx");
  kit::PromptInput(d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite, .autoEnter = 1,
                       .prompt = "Enter command: ", .promptFg = kit::kYellow, .row = 21, .col = 1,
                       .echo = 1});
  EXPECT_EQ(d.InputLine, "q");
  EXPECT_EQ(h.caller.Row(21), "Enter command: q");
  EXPECT_EQ(d.s.CursorRow, 22);  // the line break
  d.NoInputNewline = 1;
  kit::PromptInput(d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite, .autoEnter = 1,
                       .promptFg = kit::kYellow, .echo = 1});
  EXPECT_EQ(d.InputLine, "x");
  EXPECT_EQ(d.s.CursorRow, 22);
  EXPECT_EQ(d.NoInputNewline, 0);
}

TEST_F(InputTest, FullAnswerRefusesWithBellUntilBackspace) {
  h.port.Type("abcdefghijk\bZ\r");
  AskNine();
  EXPECT_EQ(d.InputLine, "abcdefghZ");
  size_t bells = 0;
  for (char c : h.port.sent) bells += c == '\a';
  EXPECT_EQ(bells, 2u);
}

TEST_F(InputTest, EditingCases) {
  struct Case {
    const char* typed;
    const char* answer;
  } cases[] = {
      {"\r", ""},
      {"\b\b\r", ""},           // backspace on an empty line does nothing
      {"a\x7f" "b\r", "b"},  // DEL, as many terminals send for Backspace
      {"ab\bc\r", "ac"},
      {"x\x01\x1b\x80\xff" "y\r", "xy"},  // controls and bytes above 127 are refused
  };
  for (const Case& c : cases) {
    h.port.sent.clear();
    h.port.Type(c.typed);
    AskNine();
    EXPECT_EQ(d.InputLine, c.answer) << c.typed;
  }
  h.port.sent.clear();
  h.port.Type("\b\r");
  AskNine();
  EXPECT_EQ(h.port.sent.find('\b'), std::string::npos);  // nothing sent for it
}

TEST_F(InputTest, PromptTimeOutCountsFromThePromptEvenWhileTyping) {
  for (int t = 10; t < 200; t += 10) h.port.TypeAt(t, "a\b");
  kit::PromptInput(d, {.timeout = 180, .echoFg = kit::kBrightWhite, .promptFg = kit::kYellow,
                       .row = 21, .col = 1, .echo = 1});
  EXPECT_EQ(d.InputLine, "-1");
  EXPECT_GT(h.sys.elapsed_ms, 180000);
  EXPECT_LE(h.sys.elapsed_ms, 182000);
  // The wait blocked between the keys, never spun.
  EXPECT_LT(h.sys.waits, 400);
}

TEST_F(InputTest, PromptTimeOutWorksAcrossMidnight) {
  DoorHarness late;
  late.sys.SetStart({2026, 12, 31, 23, 59, 0, 0});
  late.RemoteAnsiCaller();
  kit::PromptInput(late.door, {.timeout = 120, .echoFg = kit::kBrightWhite,
                               .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
  EXPECT_EQ(late.door.InputLine, "-1");
  EXPECT_LE(late.sys.elapsed_ms, 122000);
}

TEST_F(InputTest, IdleCallerIsThrownOutAfterFiveMinutes) {
  const int code = h.Run([&] { AskOpen(21); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(h.caller.Text().find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
  EXPECT_NE(h.caller.Text().find("Thank you for using ZOLT"), std::string::npos);
  EXPECT_GT(h.sys.elapsed_ms, 300000);
  EXPECT_LT(h.sys.elapsed_ms, 330000);
  EXPECT_FALSE(h.port.IsOpen());
}

TEST_F(InputTest, IdleSessionRefreshesThePortInTheTwoWindows) {
  h.port.TypeAt(130, "\r");
  AskOpen(21);
  // Visits at about 50, 52, 54 and 110, 112, 114 seconds of idleness.
  EXPECT_GE(h.port.closes, 4);
  EXPECT_LE(h.port.closes, 8);
  EXPECT_EQ(h.port.opens, h.port.closes + 1);
  EXPECT_TRUE(h.port.IsOpen());
}

TEST_F(InputTest, HangUpDuringTheRefreshPauseIsSeenWithinASecond) {
  h.port.DropCarrierAt(50.4);  // the first refresh pauses from about 50 s
  const int code = h.Run([&] { AskOpen(21); });
  EXPECT_EQ(code, 0);
  EXPECT_LE(h.sys.elapsed_ms, 51400);
  EXPECT_EQ(h.console.screen().RowText(10).substr(19, 16), "Carrier lost ...");
}

TEST_F(InputTest, TimeUsedUpEndsTheSession) {
  d.s.MinutesLeftNow = 1;
  const int code = h.Run([&] { AskNine(); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(h.caller.Text().find("Sorry, but your time has expired!"), std::string::npos);
}

TEST_F(InputTest, CarrierLossEndsTheSessionWithinASecond) {
  h.port.DropCarrierAt(5);
  const int code = h.Run([&] { AskNine(); });
  EXPECT_EQ(code, 0);
  EXPECT_LE(h.sys.elapsed_ms, 6000);
  EXPECT_EQ(h.console.screen().RowText(10).substr(19, 16), "Carrier lost ...");
  EXPECT_EQ(h.caller.Text().find("Thank you"), std::string::npos);  // nothing said to the caller
}

// A waiting prompt sleeps from one deadline to the next, and each check still
// acts in the second it always did.
TEST(PromptWaitTest, WakesOnlyAtDeadlines) {
  struct Case {
    const char* what;
    core::DateTime start;
    bool local;
    bool display;          // the status lines are shown, so refreshed every 30 s
    int16_t minutesLeft;   // 0: as the session sets it
    int32_t timeout;
    double enterAt;        // 0: never
    std::vector<int64_t> woke;
    int exit;              // -1: the prompt returned
    bool seen = true;      // a sysop's screen shows the status lines
  } cases[] = {
      {"an answer, nothing shown", {2026, 12, 12, 15, 0, 0, 0}, false, false, 0, 0, 45, {45000},
       -1},
      {"an answer, the status shown", {2026, 12, 12, 15, 0, 0, 0}, false, true, 0, 0, 45,
       {30000, 45000}, -1},
      {"an answer, no sysop's screen", {2026, 12, 12, 15, 0, 0, 0}, false, true, 0, 0, 45,
       {45000}, -1, false},
      {"the marks count from the clock", {2026, 12, 12, 15, 0, 17, 400}, false, true, 0, 0, 45,
       {12600, 42600, 45000}, -1},
      {"prompt time-out", {2026, 12, 12, 15, 0, 0, 0}, false, false, 0, 20, 0, {21000}, -1},
      {"prompt time-out mid-second", {2026, 12, 12, 15, 0, 0, 700}, false, false, 0, 20, 0,
       {20300}, -1},
      {"prompt time-out across midnight", {2026, 12, 31, 23, 59, 30, 0}, false, false, 0, 40, 0,
       {41000}, -1},
      {"the port refresh windows", {2026, 12, 12, 15, 0, 0, 0}, false, false, 0, 0, 125,
       {50000, 51978, 52000, 53978, 54000, 55978, 110000, 111978, 112000, 113978, 114000, 115978,
        125000},
       -1},
      {"keyboard time-out", {2026, 12, 12, 15, 0, 0, 0}, true, false, 0, 0, 0, {301000}, 0},
      {"time left runs out", {2026, 12, 12, 15, 0, 0, 0}, true, false, 3, 0, 0, {120000, 121000},
       0},
      {"time left runs out, the status shown", {2026, 12, 12, 15, 0, 0, 0}, true, true, 3, 0, 0,
       {30000, 60000, 90000, 120000, 121000}, 0},
      {"time left runs out after midnight", {2026, 12, 12, 23, 59, 0, 0}, true, false, 3, 0, 0,
       {120000, 121000}, 0},
  };
  for (const Case& c : cases) {
    DoorHarness h;
    h.sys.SetStart(c.start);
    if (c.local)
      h.LocalSession();
    else
      h.RemoteAnsiCaller();
    kit::Door& d = h.door;
    d.s.ScreenDisplay = c.display;
    h.console.seen = c.seen;
    if (c.minutesLeft != 0) d.s.MinutesLeft = d.s.MinutesLeftNow = c.minutesLeft;
    if (c.enterAt != 0) h.port.TypeAt(c.enterAt, "\r");
    const int exit = h.Run([&] {
      kit::PromptInput(d, {.timeout = c.timeout, .echoFg = kit::kBrightWhite, .row = 21, .col = 1,
                           .echo = 1});
    });
    EXPECT_EQ(exit, c.exit) << c.what;
    EXPECT_EQ(h.sys.woke_at, c.woke) << c.what;
    if (c.exit < 0) {
      EXPECT_EQ(d.InputLine, c.timeout != 0 ? "-1" : "") << c.what;
    }
  }
}

TEST_F(InputTest, LongAnswerWrapsAtTheMarginAndComesBackWhole) {
  const std::string text =
      "the quick brown fox jumps over the lazy dog and keeps running far away into the "
      "distance";
  h.port.Type(text + "\r");
  AskOpen(5);
  EXPECT_EQ(d.InputLine, text);
  EXPECT_EQ(h.caller.Row(5), "the quick brown fox jumps over the lazy dog and keeps running far away into");
  EXPECT_EQ(h.caller.Row(6), "the distance");
}

TEST_F(InputTest, BackspaceWalksBackIntoTheWrappedLine) {
  const std::string first = std::string(70, 'a') + " " + std::string(9, 'b');  // wraps at the b's
  h.port.Type(first + std::string(10, '\b') + "c\r");
  AskOpen(5);
  EXPECT_EQ(d.InputLine, std::string(70, 'a') + "c");
}

// With nobody at the console a plain typed key takes a shorter way to the
// caller, its echo even sent by the line as it reads the key; the caller gets
// the same bytes, and the door the same answers, whatever is typed, wherever,
// with or without ANSI and colour, the output gathered or not.
TEST(InertConsoleInputTest, CallerSeesExactlyWhatTheGeneralWayShows) {
  const std::string words =
      "the quick brown fox jumps over the lazy dog and keeps running far away into the "
      "distance";
  struct Case {
    const char* what;
    std::string typed;
    kit::PromptOptions prompt;
  } cases[] = {
      {"open answer wrapping", words + "\r", {.echoFg = kit::kLightGreen, .echoBg = kit::kBlue,
                                               .prompt = "> ", .col = 1, .echo = 1}},
      {"wrap, backspaces back into it", std::string(70, 'a') + " " + std::string(9, 'b') +
                                            std::string(12, '\b') + "c d\r",
       {.echoFg = kit::kBrightWhite, .row = 23, .col = 70, .echo = 1}},
      {"full answer rings", "abcdefghijk\bZ\r", {.maxLen = 9, .echoFg = kit::kYellow, .echo = 1}},
      {"auto enter", "xyz", {.maxLen = 3, .echoFg = kit::kYellow, .autoEnter = 1, .echo = 1}},
      {"no echo", "secret\r", {.echoFg = kit::kYellow, .echo = 0}},
      {"blanks at the margin", std::string(77, 'q') + "   r\r", {.col = 1, .echo = 1}},
      {"odd bytes", std::string("a\x01\x7f\x80\xff" "b\0\x1b[A\r", 11), {.echo = 1}},
  };
  for (const Case& c : cases) {
    for (int ansi = 0; ansi < 6; ++ansi) {
      std::string sent[2], answer[2];
      for (int inert = 0; inert < 2; ++inert) {
        DoorHarness h(/*gathered=*/ansi >= 3);
        h.RemoteAnsiCaller();
        h.sys.line_sleeps = inert == 1;
        h.door.s.AnsiDetected = ansi % 3 > 0;
        h.door.s.AnsiGraphics = ansi % 3 > 1;
        h.console.inert = inert == 1;
        h.door.s.CursorRow = 12;
        h.door.s.CursorCol = 5;
        h.port.Type(c.typed);
        kit::PromptInput(h.door, c.prompt);
        sent[inert] = h.port.sent;
        answer[inert] = h.door.InputLine;
      }
      EXPECT_EQ(sent[1], sent[0]) << c.what << ", ansi " << ansi;
      EXPECT_EQ(answer[1], answer[0]) << c.what << ", ansi " << ansi;
    }
  }
}

// The line echoes a run of keys while the door sleeps on; the door takes them
// when the run ends, perhaps at a deadline long after the last of them. Each
// still counts from the moment the line read it: the session ends, and the
// caller sees, what the general way gives, to the second.
TEST(InertConsoleInputTest, KeysEchoedAheadCountFromWhenTheyCame) {
  struct Typed {
    double at;
    const char* text;
  };
  struct Case {
    const char* what;
    std::vector<Typed> typed;
    int16_t minutesLeft;  // 0: as the session sets it
    int64_t endsAt;       // when the general way ends, in ms
  } cases[] = {
      // The time-out comes in the 301st second after the last key, then its pause.
      {"keys, then the keyboard time-out", {{10, "a"}, {10.5, "b"}, {12.9, "c"}}, 0, 315967},
      {"keys between the port refreshes",
       {{20, "ab"}, {40.2, "c"}, {95.1, "d"}, {150.5, "ef"}, {160, "\r"}}, 0, 160000},
      {"typing on until the time is up", {{5, "a"}, {50, "b"}, {95, "c"}, {110, "d"}}, 3,
       121000},
  };
  for (const Case& c : cases) {
    int exit[2];
    int64_t ended[2];
    std::string sent[2], answer[2];
    for (int inert = 0; inert < 2; ++inert) {
      DoorHarness h(/*gathered=*/true);
      h.RemoteAnsiCaller();
      h.sys.line_sleeps = inert == 1;
      h.console.inert = inert == 1;
      if (c.minutesLeft != 0) h.door.s.MinutesLeft = h.door.s.MinutesLeftNow = c.minutesLeft;
      for (const Typed& t : c.typed) h.port.TypeAt(t.at, t.text);
      exit[inert] = h.Run([&] {
        kit::PromptInput(h.door, {.echoFg = kit::kBrightWhite, .row = 21, .col = 1, .echo = 1});
      });
      ended[inert] = h.sys.elapsed_ms;
      sent[inert] = h.port.sent;
      answer[inert] = h.door.InputLine;
    }
    EXPECT_EQ(ended[0], c.endsAt) << c.what;
    EXPECT_EQ(ended[1], ended[0]) << c.what;
    EXPECT_EQ(exit[1], exit[0]) << c.what;
    EXPECT_EQ(sent[1], sent[0]) << c.what;
    EXPECT_EQ(answer[1], answer[0]) << c.what;
  }
}

TEST_F(InputTest, EndlessInputStaysBounded) {
  std::string flood;
  for (int i = 0; i < 1500; ++i) flood += "ab ";
  flood += std::string(3000, 'z');
  h.port.Type(flood + "\r");
  AskOpen(1);
  EXPECT_LE(d.InputLine.size(), 21u * 80u);
  EXPECT_GT(d.InputLine.size(), 20u * 70u);
}

TEST_F(InputTest, EveryByteFromTheCallerIsSurvived) {
  std::string all;
  for (int c = 0; c < 256; ++c)
    if (c != 13) all += static_cast<char>(c);
  h.port.Type(all + all + "\r");
  AskOpen(1);
  for (char c : d.InputLine) {
    EXPECT_GE(static_cast<unsigned char>(c), 32);
    EXPECT_LE(static_cast<unsigned char>(c), 127);
  }
}

TEST_F(InputTest, SysopKeysWorkWhileWaiting) {
  h.console.PushKeys("\x1b[A\x1b[A\x1b[A");  // Up three times: 15 more minutes
  h.port.TypeAt(1, "\r");
  const int16_t before = d.s.MinutesLeftNow;
  AskNine();
  EXPECT_EQ(d.s.TimeAdjust, -15);
  EXPECT_EQ(d.s.MinutesLeftNow, before + 15);
}

TEST_F(InputTest, TimeTheSysopTakesEndsTheSessionInThatPass) {
  d.s.MinutesLeft = d.s.MinutesLeftNow = 6;
  h.console.PushKeys("\x1b[B");  // Down: 5 minutes less, 1 left
  EXPECT_EQ(h.Run([&] { AskNine(); }), 0);
  EXPECT_NE(h.caller.Text().find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_TRUE(h.sys.woke_at.empty());  // not a second later
}

// The sysop's help view stays on the status lines until the half minute's
// refresh puts the normal view back, however long the prompt sleeps.
TEST_F(InputTest, HelpViewStaysUntilTheHalfMinuteRefresh) {
  h.console.PushKeys("\x1b[H");  // Home
  h.port.TypeAt(29.5, "\r");
  AskNine();
  EXPECT_EQ(d.StatusHelpShown, 1);
  EXPECT_NE(h.console.screen().RowText(25).find("F10=Chat"), std::string::npos);
  h.port.TypeAt(30.5, "\r");
  AskNine();
  EXPECT_EQ(d.StatusHelpShown, 0);
  EXPECT_NE(h.console.screen().RowText(25).find("HOME=Help"), std::string::npos);
}

TEST_F(InputTest, LocalKeyWinsOverCallerInTheSamePass) {
  h.console.PushKeys("L");
  h.port.Type("R\r");
  AskOpen(1);
  EXPECT_EQ(d.InputLine, "L");
}

TEST_F(InputTest, FossilDropsAsterisks) {
  d.s.UseFossil = true;
  h.port.Type("a*b\r");
  AskNine();
  EXPECT_EQ(d.InputLine, "ab");
}

}  // namespace

namespace {

// Through the gathering the real program puts on the line: each echo leaves
// at once, while the end of the answer waits for the screen that follows.
TEST(GatheredInputTest, EachEchoLeavesAtOnce) {
  DoorHarness h(true);
  h.RemoteAnsiCaller();
  h.port.Type("ab\r");
  kit::PromptInput(h.door, {.maxLen = 9, .echoFg = kit::kBrightWhite, .prompt = "Name? ",
                            .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
  EXPECT_EQ(h.door.InputLine, "ab");
  ASSERT_EQ(h.port.writes.size(), 2u);
  const size_t prompt = h.port.writes[0].find("Name? ");
  ASSERT_NE(prompt, std::string::npos);
  EXPECT_NE(h.port.writes[0].find('a', prompt), std::string::npos);
  EXPECT_NE(h.port.writes[1].find('b'), std::string::npos);
  EXPECT_EQ(h.port.writes[1].find('a'), std::string::npos);
  h.door.port.Flush();
  EXPECT_EQ(h.port.writes.back(), "\r\n");
}

}  // namespace
