/*
 * Tests the two games of chance by calling them directly on a player in slot 1, with keys typed
 * ahead and a seeded generator whose next draw is found beforehand, so a choice can be made to win
 * or lose. Each table of cases follows a game's order of checks and looks at the error code,
 * money, counters, redraw flag, the text sent and row 21 afterwards. One test plays a whole visit
 * whose line drops to show the coin's limit reaches the players file at once; another plays 3000
 * games of each to check the odds and the money moved.
 */
#include <gtest/gtest.h>

#include "game/commands.h"
#include "tests/support/game_harness.h"

namespace {

using testing_support::GameHarness;

// The caller in slot 1, ready for a direct call of a command.
struct Caller {
  // Copies the stored player into g.me; Today is the same text the cases use as LastDate, so a
  // done flag of that date counts as today.
  explicit Caller(int16_t money) {
    game.PutPlayer(1, "JOHN SMITH", "JOHNNY", 0, money);
    g.MySlot = 1;
    g.me = game.Player(1);
    g.Today = "261212";
  }
  // Seeds the generator and tells which number the next draw of 1..n gives.
  int NextDraw(int n, uint32_t seed = 7) {
    // Draws the way Draw does, then seeds again so the command's own draw gives the same number.
    game.h.sys.Seed(seed);
    const int drawn = static_cast<int>(zolt::Rnd(g) * n) + 1;
    game.h.sys.Seed(seed);
    return drawn;
  }
  int Play(void (*command)(zolt::Game&), const std::string& typed) {
    // Keys are queued before the command runs, and the command reads them as it prompts.
    game.h.port.Type(typed);
    return game.h.Run([&] { command(g); });
  }
  // Searches everything sent to the port during the test, not only what is on screen now.
  bool Shown(const std::string& text) const { return game.h.port.sent.find(text) != std::string::npos; }
  GameHarness game;
  // Refers into game, so game must stay declared first and be built before this reference.
  zolt::Game& g = game.g;
};

// Each case starts a fresh caller and sets the tries, done flag, LastDate and money the check
// under test depends on.
TEST(ThreePieFlip, CodesInTheirOrderOfChecks) {
  const std::string kTries = " SORRY...maximum 5 TRIES done for today  HIT ENTER";
  const std::string kBroke = " SORRY...not enough bucks to play  HIT ENTER      ";
  const std::string kWon = " YOU GOT IT!!!! Good work!            HIT ENTER   ";
  struct Case {
    const char* name;
    int16_t tries;
    char done;
    const char* last_date;
    int16_t money;
    bool win;
    std::string bet;  // typed after the choice
    int16_t code, money_after;
    std::string message;  // empty: no message and no redraw
  } cases[] = {
      {"sixth entry", 5, 'N', "261212", 100, true, "", 1, 100, kTries},
      {"done today", 0, 'Y', "261212", 100, true, "", 1, 100, kTries},
      {"tries before money", 5, 'N', "261212", 0, true, "", 1, 0, kTries},
      {"no money", 0, 'N', "261212", 0, true, "", 2, 0, kBroke},
      {"done flag of an older day", 0, 'Y', "261211", 100, true, "10\r\r", 4, 110, kWon},
      {"win", 4, 'N', "261212", 1, true, "200\r\r", 4, 201, kWon},
      {"exactly 200 lost", 0, 'N', "261212", 1, false, "200\r\r", 5, -199, " You MISSED!!! The number was: "},
      {"bet 0 leaves", 0, 'N', "261212", 100, true, "0\r", 0, 100, ""},
      {"no bet leaves", 0, 'N', "261212", 100, true, "\r", 0, 100, ""},
      {"win clamped", 0, 'N', "261212", 32700, true, "200\r\r", 4, 32767, kWon},
  };
  for (const Case& c : cases) {
    Caller one(c.money);
    one.g.ThreeFlipTries = c.tries;
    one.g.me.ThreeFlipDone = c.done;
    one.g.me.LastDate = c.last_date;
    const int drawn = one.NextDraw(3);
    // drawn % 3 + 1 always differs from drawn: 1 gives 2, 2 gives 3, 3 gives 1.
    const int choice = c.win ? drawn : drawn % 3 + 1;
    // Codes 1 and 2 refuse before the number is asked, so only a key to dismiss the message is
    // typed.
    const bool asked = c.code != 1 && c.code != 2;
    // The digit needs no ENTER; the bet follows with its own "\r" and a last "\r" dismisses the
    // message, as in "200\r\r".
    EXPECT_EQ(one.Play(zolt::ThreePieFlip, asked ? std::to_string(choice) + c.bet : "\r"), -1);
    EXPECT_EQ(one.g.ErrorCode, c.code) << c.name;
    EXPECT_EQ(one.g.me.Money, c.money_after) << c.name;
    // The try counts on every entry, even a refused one.
    EXPECT_EQ(one.g.ThreeFlipTries, c.tries + 1) << c.name;
    EXPECT_EQ(one.g.RedrawFlag, c.message.empty() ? ' ' : 'Y') << c.name;
    EXPECT_EQ(one.Shown(" ENTER Number 1-3  or Q to Quit: "), asked) << c.name;
    if (!c.message.empty()) {
      EXPECT_TRUE(one.Shown(c.message)) << c.name;
    }
    // Every path leaves row 21 cleared.
    EXPECT_EQ(one.game.h.caller.Row(21), "") << c.name;
    if (c.code == 5) {
      // The expected text has two blanks before the number: one from the message and one
      // NumberText gives.
      EXPECT_TRUE(one.Shown(" You MISSED!!! The number was:  " + std::to_string(drawn) + "   HIT ENTER  "));
    }
  }
}

// Five Q exits each count as a try without setting the done flag; the sixth entry sets it and is
// refused.
TEST(ThreePieFlip, SixthEntryRefusedAfterFiveQuits) {
  Caller one(100);
  for (int i = 0; i < 5; ++i) {
    one.Play(zolt::ThreePieFlip, "q");
    EXPECT_EQ(one.g.ErrorCode, 0);
    EXPECT_EQ(one.g.RedrawFlag, ' ');  // Q leaves without a redraw
  }
  EXPECT_EQ(one.g.me.ThreeFlipDone, 'N');
  one.Play(zolt::ThreePieFlip, "\r");
  EXPECT_EQ(one.g.ErrorCode, 1);
  EXPECT_EQ(one.g.me.ThreeFlipDone, 'Y');
}

TEST(ThreePieFlip, BetOverTwoHundredAsksAgainWithTheSameChoice) {
  Caller one(100);
  const int drawn = one.NextDraw(3);
  // 250 is refused with code 3, its message dismissed, then 50 wins with the same choice: 100 + 50
  // = 150.
  one.Play(zolt::ThreePieFlip, std::to_string(drawn) + "250\r\r50\r\r");
  EXPECT_TRUE(one.Shown(" I SAID not greater than 200 bucks!!  HIT ENTER   "));
  EXPECT_EQ(one.g.ErrorCode, 4);
  EXPECT_EQ(one.g.me.Money, 150);
  EXPECT_EQ(one.g.RedrawFlag, 'Y');
}

// Cases where the third entry or the done flag is tested show the counter left at 2 on the third
// entry and raised on any other.
TEST(FlipCoin, CodesInTheirOrderOfChecks) {
  const std::string kUsedUp = " SORRY...maximum flips done for today:  HIT ENTER     ";
  const std::string kTomorrow = " SORRY...try again tomorrow            HIT ENTER     ";
  const std::string kBroke = " SORRY...Not enough bucks!!!!           HIT ENTER     ";
  const std::string kMind = " You need to make up your mind!         HIT ENTER     ";
  const std::string kWon = " YOU GOT IT!!!   Good work dude!        HIT ENTER     ";
  const std::string kLost = " YOU MISSED!!!   Tough luck eh!         HIT ENTER     ";
  struct Case {
    const char* name;
    int16_t flips;
    char done;
    int16_t money;
    std::string choice;  // "w" the drawn side, "l" the other one
    std::string bet;
    int16_t code, money_after, flips_after;
    std::string message;  // empty: no message
  } cases[] = {
      {"flipped earlier today", 0, 'Y', 100, "", "", 11, 100, 1, kTomorrow},
      {"third entry", 2, 'N', 100, "", "", 1, 100, 2, kUsedUp},
      {"third entry flipped earlier", 2, 'Y', 100, "", "", 1, 100, 2, kUsedUp},
      {"negative money", 0, 'N', -5, "", "", 2, -5, 1, kBroke},
      {"negative money flipped earlier", 1, 'Y', -5, "", "", 2, -5, 2, kBroke},
      {"quit", 0, 'N', 100, "q", "", 0, 100, 1, ""},
      {"side 3", 0, 'N', 100, "3", "", 3, 100, 1, kMind},
      {"no side", 0, 'N', 100, "\r", "", 3, 100, 1, kMind},
      {"bet 0", 0, 'N', 100, "w", "0\r", 3, 100, 1, kMind},
      {"money 0 bet 1", 0, 'N', 0, "w", "1\r", 2, 0, 1, kBroke},
      {"money before limit", 0, 'N', 150, "w", "201\r", 2, 150, 1, kBroke},
      {"limit", 1, 'N', 300, "w", "201\r", 3, 300, 2, kMind},
      {"won", 0, 'N', 100, "w", "100\r", 4, 300, 1, kWon},
      {"lost down to 0", 0, 'N', 100, "l", "100\r", 5, 0, 1, kLost},
      {"lost", 0, 'N', 500, "l", "200\r", 5, 100, 1, kLost},
      {"won clamped", 0, 'N', 32500, "w", "200\r", 4, 32767, 1, kWon},
  };
  for (const Case& c : cases) {
    Caller one(c.money);
    one.g.FlipsThisSession = c.flips;
    one.g.me.FlipDone = c.done;
    const int drawn = one.NextDraw(2);
    // 3 - drawn gives the other side: 1 gives 2 and 2 gives 1.
    std::string typed = c.choice == "w" ? std::to_string(drawn)
                        : c.choice == "l" ? std::to_string(3 - drawn)
                                          : c.choice;
    // A trailing "\r" dismisses the message when one is expected.
    typed += c.bet + (c.message.empty() ? "" : "\r");
    EXPECT_EQ(one.Play(zolt::FlipCoin, typed), -1);
    EXPECT_EQ(one.g.ErrorCode, c.code) << c.name;
    EXPECT_EQ(one.g.me.Money, c.money_after) << c.name;
    EXPECT_EQ(one.g.FlipsThisSession, c.flips_after) << c.name;
    // The coin always asks for a redraw, even after Q.
    EXPECT_EQ(one.g.RedrawFlag, 'Y') << c.name;
    if (c.message.empty()) {
      EXPECT_FALSE(one.Shown("HIT ENTER")) << c.name;
    } else {
      EXPECT_TRUE(one.Shown(c.message)) << c.name;
    }
    // Only the third entry writes the record at once.
    EXPECT_EQ(one.game.Player(1).FlipDone, c.code == 1 ? 'Y' : 'N') << c.name;
  }
}

TEST(FlipCoin, ThirdEntryOfAVisitIsOnDiskWithoutQuitting) {
  GameHarness game;
  game.PutPlayer(1, "JOHN SMITH", "JOHNNY", 0, 100);
  // Two entries left with Q, the third is refused; then the line drops, so
  // the visit writes nothing else.
  game.h.port.Type("\rFqFqF\r");
  game.h.port.DropCarrierAt(60);
  game.Visit();
  EXPECT_NE(game.h.port.sent.find(" SORRY...maximum flips done for today:  HIT ENTER     "),
            std::string::npos);
  const zolt::PlayerRecord stored = game.Player(1);
  EXPECT_EQ(stored.FlipDone, 'Y');
  EXPECT_EQ(stored.Money, 100);
  // No ZOLTRAN.DAT shows AppendTransfer never ran for this visit.
  EXPECT_FALSE(game.dir.Exists("ZOLTRAN.DAT"));
}

// Many games with the seeded generator: the three pies come up a third of the
// time each and the coin half of the time.
TEST(GamesOfChance, Odds) {
  const int kGames = 3000;
  Caller one(10000);
  one.game.h.sys.Seed(2024);
  int three_wins = 0;
  for (int i = 0; i < kGames; ++i) {
    one.g.ThreeFlipTries = 0;
    // Tries are reset so the limit of five never stops a game; the choice runs through 1, 2, 3
    // with a bet of 1.
    one.Play(zolt::ThreePieFlip, std::to_string(i % 3 + 1) + "1\r\r");
    three_wins += one.g.ErrorCode == 4;
  }
  EXPECT_NEAR(three_wins / static_cast<double>(kGames), 1.0 / 3, 0.03);
  // Each three-pie game moves money by exactly 1, so the total follows from the wins alone.
  EXPECT_EQ(one.g.me.Money, 10000 + three_wins - (kGames - three_wins));

  one.game.h.sys.Seed(99);
  int coin_wins = 0;
  // Taken after the three-pie games, which changed the money.
  const int16_t before = one.g.me.Money;
  for (int i = 0; i < kGames; ++i) {
    one.g.FlipsThisSession = 0;
    // The counter is reset each game so the third-entry limit never applies; a bet of 1 moves
    // money by 2 and stays far above the floor at 0.
    one.Play(zolt::FlipCoin, std::to_string(i % 2 + 1) + "1\r\r");
    coin_wins += one.g.ErrorCode == 4;
  }
  EXPECT_NEAR(coin_wins / static_cast<double>(kGames), 0.5, 0.03);
  EXPECT_EQ(one.g.me.Money, before + 2 * coin_wins - 2 * (kGames - coin_wins));
}

}  // namespace
