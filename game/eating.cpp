// Eating a portion of pie: a defence bought once a day, kept in the record
// until the next day's reset.
#include <string>

#include "core/text.h"
#include "game/commands.h"
#include "kit/display.h"
#include "kit/input.h"

namespace zolt {

namespace {

// One choice of the eating menu: the defence percent stored in EatenPercent and its price in
// dollars.
struct Portion {
  int16_t percent;
  int16_t price;
};

// Indexed by the typed choice minus one, so choice 3 costs $50 and sets 30%; the order must match
// the prompt text in EatPie.
constexpr Portion kPortions[] = {{10, 15}, {20, 33}, {30, 50}, {40, 80}};

// Overwrites row 21 with the message in light red, then waits for Enter (or the 120-second
// timeout) at column 51; the menu row is gone, so a redraw is requested.
void Refuse(Game& g, const std::string& message) {
  kit::ClearToEol(g.d, 21, 1, kit::kBlack);
  kit::ShowText(g.d, message, {.fg = kit::kLightRed, .row = 21, .col = 1, .newline = 1});
  kit::PromptInput(g.d, {.maxLen = 1, .timeout = 120, .echoFg = kit::kBrightWhite,
                         .prompt = "HIT ENTER ", .promptFg = kit::kYellow, .row = 21, .col = 51,
                         .echo = 1});
  g.RedrawFlag = 'Y';
}

}  // namespace

void EatPie(Game& g) {
  PlayerRecord& me = g.me;
  // One portion a day: any nonzero EatenPercent is refused before the menu is offered, so a meal
  // cannot be upgraded either.
  if (me.EatenPercent > 0) return Refuse(g, "You already ate your pie for today!       ");
  kit::PromptInput(
      g.d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite, .autoEnter = 1,
            .prompt = "EAT (1)=10% / $15 (2)=20% / $33 (3)=30% / $50  (4)=40% / $80 [1,2,3,4 (Q)uit]   ",
            .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
  if (core::Upper(Answer(g)) == "Q") return;
  // Per the tests, a blank answer, a letter and a timed-out prompt all fall outside 1..4 and get
  // the invalid-choice refusal.
  const int32_t choice = core::TextToNumber(g.d.InputLine);
  if (choice < 1 || choice > 4) return Refuse(g, "Now TRY a valid pie number                ");
  const Portion& p = kPortions[choice - 1];
  // Money must cover the whole price: $79 cannot buy the $80 portion, so the subtraction never
  // goes below zero.
  if (me.Money < p.price) return Refuse(g, "You don't have enough $$ to eat the pie!  ");
  me.Money = static_cast<int16_t>(me.Money - p.price);
  me.EatenPercent = p.percent;
  g.RedrawFlag = 'Y';
}

}  // namespace zolt
