/*
 * Drives EatPie through a game harness. Each case seats a caller in slot 1 with chosen money and
 * eaten percent, types keys on the simulated port and runs the command. It then checks the record,
 * the redraw flag and row 21 of the caller's screen. Together the tests cover each portion's exact
 * price, one dollar short, invalid and empty choices, the once-a-day refusal, quitting in either
 * case and a menu prompt left to time out.
 */
#include <gtest/gtest.h>

#include "game/commands.h"
#include "tests/support/game_harness.h"

namespace {

using testing_support::GameHarness;

// The caller in slot 1, ready for a direct call of a command.
struct Caller {
  // Copies slot 1 into g.me as a running session holds the caller's record, and fixes Today so no
  // real date is read.
  explicit Caller(int16_t money, int16_t eaten = 0) {
    game.PutPlayer(1, "JOHN SMITH", "JOHNNY", 0, money);
    g.MySlot = 1;
    g.me = game.Player(1);
    g.me.EatenPercent = eaten;
    g.Today = "261212";
  }
  GameHarness game;
  zolt::Game& g = game.g;
};

TEST(EatPie, PortionsPricesAndRefusals) {
  const std::string kNotEnough = "You don't have enough $$ to eat the pie!";
  const std::string kInvalid = "Now TRY a valid pie number";
  const std::string kAlready = "You already ate your pie for today!";
  struct Case {
    int16_t money, eaten;
    std::string typed;
    int16_t money_after, eaten_after;
    std::string message;  // empty: eaten without a word
  } cases[] = {
      {15, 0, "1", 0, 10, ""},           {14, 0, "1", 14, 0, kNotEnough},
      {33, 0, "2", 0, 20, ""},           {50, 0, "3", 0, 30, ""},
      {80, 0, "4", 0, 40, ""},           {79, 0, "4", 79, 0, kNotEnough},
      {100, 0, "5", 100, 0, kInvalid},   {100, 0, "\r", 100, 0, kInvalid},
      {100, 0, "x", 100, 0, kInvalid},   {100, 10, "", 100, 10, kAlready},
  };
  for (const Case& c : cases) {
    Caller one(c.money, c.eaten);
    // A refusal waits at HIT ENTER, so only those cases add the Enter that lets the command
    // return.
    one.game.h.port.Type(c.typed + (c.message.empty() ? "" : "\r"));
    EXPECT_EQ(one.game.h.Run([&] { zolt::EatPie(one.g); }), -1);
    EXPECT_EQ(one.g.me.Money, c.money_after) << c.typed;
    EXPECT_EQ(one.g.me.EatenPercent, c.eaten_after) << c.typed;
    EXPECT_EQ(one.g.RedrawFlag, 'Y');
    if (c.message.empty()) {
      EXPECT_EQ(one.game.h.port.sent.find("HIT ENTER"), std::string::npos);
    } else {
      auto& screen = one.game.h.caller;
      // The refusal messages end in blanks up to column 50, so the prompt starts exactly at column
      // 51.
      EXPECT_EQ(screen.Row(21), c.message + std::string(50 - c.message.size(), ' ') + "HIT ENTER")
          << c.typed;
      EXPECT_EQ(screen.Foreground(21, 1), kit::kLightRed);
      EXPECT_EQ(screen.Foreground(21, 51), kit::kYellow);
    }
    // Whoever has eaten is not even offered a portion.
    EXPECT_EQ(one.game.h.port.sent.find("EAT (1)") == std::string::npos, c.eaten > 0);
  }
}

TEST(EatPie, QuitChangesNothingAndLeavesTheScreen) {
  for (const char* q : {"q", "Q"}) {
    Caller one(100);
    one.game.h.port.Type(q);
    one.game.h.Run([&] { zolt::EatPie(one.g); });
    EXPECT_EQ(one.g.me.Money, 100);
    EXPECT_EQ(one.g.me.EatenPercent, 0);
    EXPECT_EQ(one.g.RedrawFlag, ' ');
  }
}

TEST(EatPie, TimeOutIsAnInvalidChoice) {
  Caller one(100);
  // Nothing is typed at the menu, so its 180-second timeout passes; only the later HIT ENTER
  // prompt is answered.
  one.game.h.port.Answer("HIT ENTER ", "\r");
  one.game.h.Run([&] { zolt::EatPie(one.g); });
  EXPECT_GE(one.game.h.sys.elapsed_ms, 180000);
  EXPECT_NE(one.game.h.caller.Row(21).find("Now TRY a valid pie number"), std::string::npos);
  EXPECT_EQ(one.g.me.EatenPercent, 0);
}

}  // namespace
