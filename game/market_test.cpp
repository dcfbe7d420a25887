/*
 * Tests the market commands (buying pies, selling pies, selling score points) and a whole market
 * visit, all driven by typed keys through GameHarness. Caller puts a player into slot 1 and loads
 * it into the Game, so a command can be called directly. Play queues the keys and runs one
 * command. Count tallies how often a text appears in everything sent to the line. Each table case
 * builds a fresh Caller, so no state carries from one case to the next.
 */
#include <gtest/gtest.h>

#include "game/commands.h"
#include "tests/support/game_harness.h"

namespace {

using testing_support::GameHarness;

// The caller in slot 1, ready for a direct call of a command, with the
// default prices 2, 5 and 8.
struct Caller {
  // pies is indexed by pie kind 1 to 3, and entry 0 is never stored. g.me is read back from the
  // stored slot, so the tests check g.me rather than the file.
  Caller(int16_t money, int32_t score = 0, std::array<int16_t, 4> pies = {}) {
    game.PutPlayer(1, "JOHN SMITH", "JOHNNY", score, money, pies[1], pies[2], pies[3]);
    g.MySlot = 1;
    g.me = game.Player(1);
    g.score_base = score;
    g.Today = "261212";
    g.settings = zolt::ReadSettings();
  }
  // The keys are queued before the run, so the command's prompts take them in order. Every case
  // here expects the run to return -1 for a direct command call.
  int Play(void (*command)(zolt::Game&), const std::string& typed) {
    game.h.port.Type(typed);
    return game.h.Run([&] { command(g); });
  }
  size_t Count(const std::string& text) const {
    size_t n = 0;
    // The search restarts one character past each hit, so overlapping occurrences are counted too.
    for (size_t at = sent().find(text); at != std::string::npos; at = sent().find(text, at + 1)) ++n;
    return n;
  }
  const std::string& sent() const { return game.h.port.sent; }
  GameHarness game;
  zolt::Game& g = game.g;
};

// Counting this question shows how many times the kind was asked: once per pass through the
// purchase loop.
const std::string kBuy = " BUY (1)Pie 1, (2)Pie 2, (3)Pie 3 [1,2,3] (Q) ";

// Default prices are 2, 5 and 8. "110" buys ten of kind 1 for 20, so 100 becomes 80. Five of kind
// 3 cost 40 against 39 dollars, so the sale is refused and the kind is asked again. 9999 of kind 3
// at 8 is 79992, which must be refused rather than wrap. 32000 + 9999 pies clamp to 32767, while
// the bought count still records 9999. A negative amount ends the command after one question:
// score 500 becomes 0, -20 becomes -120, and 0 stays 0.
TEST(BuyPies, PurchasesRefusalsAndThePenalty) {
  const std::string kKind = "Valid pie numbers are 1, 2, or 3 dude!      HIT ENTER ";
  const std::string kZero = "Valid amounts are greater than zero!        HIT ENTER ";
  const std::string kBucks = "Not enough bucks to do that!                HIT ENTER ";
  const std::string kPenalty = "Negative pies hurts points! ha ha ha       HIT ENTER ";
  struct Case {
    const char* name;
    int16_t money;
    int32_t score;
    int16_t pies1;
    std::string typed;
    int16_t money_after;
    int32_t score_after;
    std::array<int16_t, 4> pies_after, bought;
    std::string message;
    size_t asked;  // times the kind was asked
  } cases[] = {
      {"ten of kind 1", 100, 0, 0, "110\r", 80, 0, {0, 10, 0, 0}, {0, 10, 0, 0}, "", 1},
      {"money equal to cost", 40, 0, 0, "35\r", 0, 0, {0, 0, 0, 5}, {0, 0, 0, 5}, "", 1},
      {"one dollar short", 39, 0, 0, "35\r\rq", 39, 0, {}, {}, kBucks, 2},
      {"9999 at 8 does not wrap", 32767, 0, 0, "39999\r\rq", 32767, 0, {}, {}, kBucks, 2},
      {"pies clamped", 20000, 0, 32000, "19999\r", 2, 0, {0, 32767, 0, 0}, {0, 9999, 0, 0}, "", 1},
      {"bad kind, then a purchase", 100, 0, 0, "4\r25\r", 75, 0, {0, 0, 5, 0}, {0, 0, 5, 0}, kKind, 2},
      {"no kind", 100, 0, 0, "\r\rq", 100, 0, {}, {}, kKind, 2},
      {"zero", 100, 0, 0, "10\r\rq", 100, 0, {}, {}, kZero, 2},
      {"negative, score 500", 100, 500, 0, "1-5\r\r", 100, 0, {}, {}, kPenalty, 1},
      {"negative, score -20", 100, -20, 0, "2-1\r\r", 100, -120, {}, {}, kPenalty, 1},
      {"negative, score 0", 100, 0, 0, "3-99\r\r", 100, 0, {}, {}, kPenalty, 1},
      {"quit", 100, 0, 0, "Q", 100, 0, {}, {}, "", 1},
  };
  for (const Case& c : cases) {
    Caller one(c.money, c.score, {0, c.pies1, 0, 0});
    EXPECT_EQ(one.Play(zolt::BuyPies, c.typed), -1) << c.name;
    EXPECT_EQ(one.g.me.Money, c.money_after) << c.name;
    EXPECT_EQ(one.g.me.Score, c.score_after) << c.name;
    std::array<int16_t, 4> pies_after = c.pies_after;
    // A zero for kind 1 in pies_after means "unchanged", so the starting count is put back before
    // comparing.
    if (c.pies1 != 0 && pies_after[1] == 0) pies_after[1] = c.pies1;
    EXPECT_EQ(one.g.me.Pies, pies_after) << c.name;
    EXPECT_EQ(one.g.BoughtByPie, c.bought) << c.name;
    // Every case leaves RedrawFlag at 'Y', including a plain quit.
    EXPECT_EQ(one.g.RedrawFlag, 'Y') << c.name;
    EXPECT_EQ(one.Count(kBuy), c.asked) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(one.Count(c.message), 1u) << c.name;
    }
    // The panel and the question row are cleared on the way out.
    for (int row : {11, 12, 13, 21}) EXPECT_EQ(one.game.h.caller.Row(row), "") << c.name;
  }
}

// Kind 2's price is set to -3 to show the panel prints a negative price as it stands.
TEST(BuyPies, PricePanel) {
  Caller one(100);
  one.g.settings.UnitPrice[2] = -3;
  std::array<std::string, 4> rows;
  std::array<int, 4> colours{};
  // The harness's own hook runs first, so the caller's screen already holds the bytes before the
  // rows are read.
  auto feed = one.game.h.port.on_send;
  one.game.h.port.on_send = [&](std::string_view bytes) {
    feed(bytes);
    // The rows are snapshotted the first time the kind question has gone out, because the panel is
    // cleared again on exit.
    if (rows[1].empty() && one.sent().find(kBuy) != std::string::npos)
      for (int k = 1; k <= 3; ++k) {
        rows[k] = one.game.h.caller.Row(10 + k);
        colours[k] = one.game.h.caller.Foreground(10 + k, 40);
      }
  };
  one.Play(zolt::BuyPies, "q");
  // Thirty-nine blanks put the text at column 40, the same column whose colour is read.
  EXPECT_EQ(rows[1], std::string(39, ' ') + "Pie 1 costs:  2 Hits =  5");
  EXPECT_EQ(rows[2], std::string(39, ' ') + "Pie 2 costs: -3 Hits =  10");
  EXPECT_EQ(rows[3], std::string(39, ' ') + "Pie 3 costs:  8 Hits =  15");
  EXPECT_EQ(colours, (std::array<int, 4>{0, kit::kYellow, kit::kLightRed, kit::kLightMagenta}));
}

// Five pies of kind 3 at 8 add 40, so 10 becomes 50. Every refusal sends no HIT ENTER message. 100
// + 79992 clamps to 32767.
TEST(SellPies, SalesAndSilentRefusals) {
  struct Case {
    const char* name;
    int16_t money, pies3;
    std::string typed;
    int16_t money_after, pies3_after, sold3;
  } cases[] = {
      {"all of them", 10, 5, "35\r", 50, 0, 5},
      {"one too many", 10, 5, "36\r", 10, 5, 0},
      {"zero", 10, 5, "30\r", 10, 5, 0},
      {"negative", 10, 5, "3-1\r", 10, 5, 0},
      {"bad kind", 10, 5, "4", 10, 5, 0},
      {"quit", 10, 5, "q", 10, 5, 0},
      {"9999 at 8 clamped", 100, 9999, "39999\r", 32767, 0, 9999},
  };
  for (const Case& c : cases) {
    Caller one(c.money, 0, {0, 0, 0, c.pies3});
    EXPECT_EQ(one.Play(zolt::SellPies, c.typed), -1) << c.name;
    EXPECT_EQ(one.g.me.Money, c.money_after) << c.name;
    EXPECT_EQ(one.g.me.Pies[3], c.pies3_after) << c.name;
    EXPECT_EQ(one.g.SoldByPie, (std::array<int16_t, 4>{0, 0, 0, c.sold3})) << c.name;
    EXPECT_EQ(one.g.RedrawFlag, 'Y') << c.name;
    EXPECT_EQ(one.sent().find("HIT ENTER"), std::string::npos) << c.name;
    // The amount prompt appears only when a valid kind key was followed by more input. The single
    // keys "4" and "q" never reach it.
    EXPECT_EQ(one.Count(" ENTER NBR of pies: "), c.typed.size() > 1 ? 1u : 0u) << c.name;
  }
}

// The score starts at 1000. Selling 100 points pays 100 dollars. Above 100 points, the payment
// depends on the drawn rate: 105 pays 101, 102 or 103 for r = 1, 5 or 7. "-5" costs 5 points and
// pays nothing. "x" changes nothing. ScoreSold becomes 1 in every case.
TEST(SellScore, PaymentsByAmountAndRate) {
  struct Case {
    std::string typed;
    int r;  // the rate drawn, 0 when none is
    int16_t money_after;
    int32_t score_after;
  } cases[] = {
      {"100\r", 0, 100, 900},  {"101\r", 5, 100, 899}, {"110\r", 9, 109, 890},
      {"105\r", 1, 101, 895},  {"105\r", 5, 102, 895}, {"105\r", 7, 103, 895},
      {"1\r", 0, 1, 999},      {"0\r", 0, 0, 1000},    {"-5\r", 0, 0, 995},
      {"x\r", 0, 0, 1000},     {"9999\r", 9, 9009, 1000 - 9999},
  };
  for (const Case& c : cases) {
    Caller one(0, 1000);
    // Seeds are tried from 1 upward until the first draw maps to r. The generator is then reseeded
    // with that seed, so the command's own first draw gives r.
    if (c.r != 0) {
      uint32_t seed = 1;
      for (;; ++seed) {
        one.game.h.sys.Seed(seed);
        if (static_cast<int>(zolt::Rnd(one.g) * 9) + 1 == c.r) break;
      }
      one.game.h.sys.Seed(seed);
    }
    EXPECT_EQ(one.Play(zolt::SellScore, c.typed), -1);
    EXPECT_EQ(one.g.me.Money, c.money_after) << c.typed << " r=" << c.r;
    EXPECT_EQ(one.g.me.Score, c.score_after) << c.typed << " r=" << c.r;
    EXPECT_EQ(one.g.me.ScoreSold, 1);
    EXPECT_EQ(one.g.RedrawFlag, 'Y');
  }
}

// After the first call the score is 49, even though the amount question timed out. The second call
// asks no amount, shows the refusal, and leaves RedrawFlag as it was.
TEST(SellScore, OncePerDayAndTheTimeOut) {
  Caller one(32700, 50);
  // When that text is sent, the harness replies with Enter.
  one.game.h.port.Answer(" SORRY...thats all for today        Hit ENTER", "\r");
  one.Play(zolt::SellScore, "");  // the amount question times out: -1
  EXPECT_EQ(one.g.me.Score, 49);
  EXPECT_EQ(one.g.me.Money, 32700);
  one.g.RedrawFlag = 'N';
  one.Play(zolt::SellScore, "");
  EXPECT_EQ(one.Count(" ENTER NBR of Points to sell: "), 1u);
  EXPECT_EQ(one.Count(" SORRY...thats all for today        Hit ENTER"), 1u);
  EXPECT_EQ(one.g.RedrawFlag, 'N');
}

// 32700 + 100 clamps to 32767. JOHNNY's 300 drops to 200, below BOB's 250, so the two swap places.
TEST(SellScore, MoneyClampedAndTheTableReordered) {
  Caller one(32700, 300);
  auto& t = one.g.table;
  // The other slots hold NONE at -30000, so they sort below both players.
  for (int i = 1; i <= zolt::kSlots; ++i) t[i] = {static_cast<int16_t>(i), 0, "", "NONE", -30000};
  t[1] = {1, 0, "", "JOHNNY", 300};
  t[2] = {2, 0, "", "BOB", 250};
  one.Play(zolt::SellScore, "100\r");
  EXPECT_EQ(one.g.me.Money, 32767);
  EXPECT_EQ(t[1].TableAlias, "BOB");
  EXPECT_EQ(t[2].TableAlias, "JOHNNY");
  EXPECT_EQ(t[2].TableScore, 200);
}

// A whole visit: buying, selling, eating, a coin flip and the quit; then a
// second visit on the same day finds eating and flipping used up.
TEST(MarketVisit, RecordAndTransferLine) {
  GameHarness game;
  game.PutPlayer(2, "JOHN SMITH", "JOHNNY", 100, 200, 0, 0, 0, "261211");
  // Allowance 50: 250. Ten pies 1 (-20), two pies 3 (-16), four pies 1 sold
  // (+8), a 20 % portion (-33), a second portion refused, a flip left with Q.
  game.h.port.Type("\rP110\rP32\rS14\rE2E\rFqq");
  EXPECT_EQ(game.Visit(), 0);
  const zolt::PlayerRecord me = game.Player(2);
  EXPECT_EQ(me.Money, 189);
  EXPECT_EQ(me.Pies, (std::array<int16_t, 4>{0, 6, 0, 2}));
  EXPECT_EQ(me.EatenPercent, 20);
  EXPECT_EQ(me.FlipDone, 'Y');
  EXPECT_EQ(me.LastDate, "261212");
  // The transfer line holds hits, misses, bought and sold counts for kinds 1 to 3, then the quoted
  // real name, ending in CR LF.
  EXPECT_EQ(game.dir.Read("ZOLTRAN.DAT"), "0,0,0,0,0,0,10,0,2,4,0,0,\"JOHN SMITH\"\r\n");

  // A fresh door plays the same day against the same game directory.
  testing_support::DoorHarness again;
  again.RemoteAnsiCaller();
  zolt::Game g2{again.door};
  again.port.Type("\rE\rF\rq");
  EXPECT_EQ(again.Run([&] { zolt::PlayVisit(g2); }), 0);
  EXPECT_NE(again.port.sent.find("You already ate your pie for today!"), std::string::npos);
  EXPECT_NE(again.port.sent.find(" SORRY...try again tomorrow            HIT ENTER     "),
            std::string::npos);
  // The second visit appends its own line, all zeros, after the first.
  EXPECT_EQ(game.dir.Read("ZOLTRAN.DAT"),
            "0,0,0,0,0,0,10,0,2,4,0,0,\"JOHN SMITH\"\r\n0,0,0,0,0,0,0,0,0,0,0,0,\"JOHN SMITH\"\r\n");
}

}  // namespace
