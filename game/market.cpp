// The pie market: buying and selling pies at one price per kind, and the
// once-a-day sale of score points for money.
#include <cstdint>
#include <string>

#include "core/text.h"
#include "game/commands.h"
#include "kit/display.h"
#include "kit/input.h"

namespace zolt {

namespace {

// Kinds 1 through 3 go on rows 11 to 13 at column 40. kColours[0] is only padding, because the
// kinds are 1-based.
void ShowPricePanel(Game& g) {
  static const int kColours[] = {0, kit::kYellow, kit::kLightRed, kit::kLightMagenta};
  for (int k = 1; k <= 3; ++k)
    kit::ShowText(g.d,
                  "Pie " + std::to_string(k) + " costs: " + core::NumberText(g.settings.UnitPrice[k]) +
                      " Hits = " + core::NumberText(g.settings.HitPoints[k]),
                  {.fg = kColours[k], .row = 10 + k, .col = 40, .newline = 1});
}

// This clears the three panel rows and the prompt row 21, which is the area ShowPricePanel and the
// prompts use.
void ClearPricePanel(Game& g) {
  kit::ClearToEol(g.d, 11, 40, kit::kBlack);
  kit::ClearToEol(g.d, 12, 40, kit::kBlack);
  kit::ClearToEol(g.d, 13, 40, kit::kBlack);
  kit::ClearToEol(g.d, 21, 1, kit::kBlack);
}

// The answer is upper-cased so that q also quits.
bool IsQ(const Game& g) { return core::Upper(Answer(g)) == "Q"; }

int32_t AnswerNumber(const Game& g) { return core::TextToNumber(g.d.InputLine); }

// Asks for the pie kind and, when it is one, the count; the kind is 0 after Q.
struct Order {
  bool quit = false;
  int32_t kind = 0;
  int32_t count = 0;
};

// Because of autoEnter, one key is taken. The quit flag and the kind come from the same answer,
// and callers test quit first.
Order AskKind(Game& g, const std::string& prompt) {
  kit::PromptInput(g.d, {.maxLen = 1, .timeout = 120, .echoFg = kit::kBrightWhite, .autoEnter = 1,
                         .prompt = prompt, .promptFg = kit::kYellow, .row = 21, .col = 1,
                         .echo = 1});
  return Order{IsQ(g), AnswerNumber(g), 0};
}

bool ValidKind(int32_t kind) { return kind >= 1 && kind <= 3; }

// A four-character answer caps the count at 9999.
int32_t AskCount(Game& g) {
  kit::PromptInput(g.d, {.maxLen = 4, .timeout = 120, .echoFg = kit::kBrightWhite,
                         .prompt = " ENTER NBR of pies: ", .promptFg = kit::kYellow, .row = 21,
                         .col = 46, .echo = 1});
  return AnswerNumber(g);
}

// Only codes 1, 2, 3 and 99 reach the message prompt, and 99 uses the default text.
std::string BuyMessage(int code) {
  switch (code) {
    case 1: return "Valid pie numbers are 1, 2, or 3 dude!      HIT ENTER ";
    case 2: return "Valid amounts are greater than zero!        HIT ENTER ";
    case 3: return "Not enough bucks to do that!                HIT ENTER ";
    default: return "Negative pies hurts points! ha ha ha       HIT ENTER ";
  }
}

}  // namespace

// A sale is tried once. A bad kind, or a count outside 1 to the pies held, changes nothing and
// gives no message, and the panel is cleared in every case.
void SellPies(Game& g) {
  PlayerRecord& me = g.me;
  g.RedrawFlag = 'Y';
  ShowPricePanel(g);
  kit::ClearToEol(g.d, 21, 1, kit::kBlack);
  const Order order = AskKind(g, " SELL (1)Pie 1, (2)Pie 2, (3)Pie 3 [1,2,3] (Q) ");
  if (!order.quit && ValidKind(order.kind)) {
    const int k = order.kind;
    const int32_t count = AskCount(g);
    // Because count <= Pies[k], the 16-bit subtraction cannot go below zero.
    if (count > 0 && count <= me.Pies[k]) {
      // Wide arithmetic: 9999 pies at a price of 8 would not fit 16 bits.
      const int64_t proceeds = static_cast<int64_t>(g.settings.UnitPrice[k]) * count;
      me.Pies[k] = static_cast<int16_t>(me.Pies[k] - count);
      g.SoldByPie[k] = Clamp16(static_cast<int64_t>(g.SoldByPie[k]) + count);
      me.Money = Clamp16(me.Money + proceeds);
    }
  }
  ClearPricePanel(g);
}

void BuyPies(Game& g) {
  PlayerRecord& me = g.me;
  for (;;) {
    // ErrorCode is reset on every pass because success is detected by it staying 0.
    g.ErrorCode = 0;
    g.RedrawFlag = 'Y';
    ShowPricePanel(g);
    kit::ClearToEol(g.d, 21, 1, kit::kBlack);
    const Order order = AskKind(g, " BUY (1)Pie 1, (2)Pie 2, (3)Pie 3 [1,2,3] (Q) ");
    if (order.quit) break;
    if (!ValidKind(order.kind)) {
      g.ErrorCode = 1;
    } else {
      const int k = order.kind;
      const int32_t count = AskCount(g);
      if (count == 0) g.ErrorCode = 2;
      // A negative count is penalised. A negative score drops by 100, so -50 becomes -150, a
      // positive score becomes 0 and a zero score stays 0.
      if (count < 0) {
        if (me.Score < 0) me.Score = Clamp32(static_cast<int64_t>(me.Score) - 100);
        if (me.Score > 0) me.Score = 0;
        g.ErrorCode = 99;
      }
      if (g.ErrorCode == 0) {
        const int64_t cost = static_cast<int64_t>(g.settings.UnitPrice[k]) * count;
        // Cost is computed in 64 bits, so 9999 pies at any price is compared without wrapping.
        if (me.Money < cost) {
          g.ErrorCode = 3;
        } else {
          me.Pies[k] = Clamp16(static_cast<int64_t>(me.Pies[k]) + count);
          g.BoughtByPie[k] = Clamp16(static_cast<int64_t>(g.BoughtByPie[k]) + count);
          me.Money = Clamp16(me.Money - cost);
          // Leaving on success skips the message prompt.
          break;
        }
      }
    }
    kit::ClearToEol(g.d, 21, 1, kit::kBlack);
    kit::PromptInput(g.d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite,
                           .prompt = BuyMessage(g.ErrorCode), .promptFg = kit::kYellow, .row = 21,
                           .col = 1, .echo = 1});
    // Code 99 leaves after its message. Codes 1, 2 and 3 loop back to ask again.
    if (g.ErrorCode == 99) break;
  }
  ClearPricePanel(g);
}

// Only one sale is allowed per day. The ScoreSold flag is set before the prompt, so even a zero or
// negative answer uses up the day's sale.
void SellScore(Game& g) {
  PlayerRecord& me = g.me;
  if (me.ScoreSold == 1) {
    kit::PromptInput(g.d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite,
                           .prompt = " SORRY...thats all for today        Hit ENTER",
                           .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
    return;
  }
  g.RedrawFlag = 'Y';
  me.ScoreSold = 1;  // used for the day whatever the answer
  kit::ClearToEol(g.d, 21, 1, kit::kBlack);
  kit::PromptInput(g.d, {.maxLen = 4, .timeout = 120, .echoFg = kit::kBrightWhite,
                         .prompt = " ENTER NBR of Points to sell: ", .promptFg = kit::kYellow,
                         .row = 21, .col = 10, .echo = 1});
  const int32_t n = AnswerNumber(g);
  if (n == 0) return;
  if (n < 0) {
    me.Score = Clamp32(static_cast<int64_t>(me.Score) + n);  // points lost, nothing paid
    return;
  }
  me.Score = Clamp32(static_cast<int64_t>(me.Score) - n);
  int64_t payment = n;
  // The first 100 points are paid one for one, and the rest at r/10, where r is Rnd(g) scaled by
  // 9, truncated, plus 1. With 300 points and r = 5: 200 × 0.5 + 100 = 200. With 105 points and r
  // = 1: 5 × 0.1f = 0.50000000745, giving 100.50000000745, which rounds to 101 rather than 100.
  if (n >= 101) {
    const int r = static_cast<int>(Rnd(g) * 9) + 1;
    // The rate is single precision on purpose: 0.7 lies just below, 0.1 just
    // above, and that decides how halves of a dollar round.
    const float rate = static_cast<float>(r) / 10.0f;
    payment = core::RoundHalfEven(static_cast<double>(n - 100) * static_cast<double>(rate) + 100.0);
  }
  me.Money = Clamp16(me.Money + payment);
  // The player's alias is trimmed to match the table's form. Only the first matching slot gets the
  // new score, and SortTable then reorders the table.
  const std::string alias = TrimTrailing(me.Alias);
  for (int i = 1; i <= kSlots; ++i) {
    if (g.table[i].TableAlias == alias) {
      g.table[i].TableScore = static_cast<int16_t>(me.Score);
      break;
    }
  }
  SortTable(g);
}

}  // namespace zolt
