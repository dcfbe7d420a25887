// The two games of chance. They look alike but differ on purpose in their
// odds, payouts, limits, order of checks and messages.
#include <cstdint>
#include <limits>
#include <string>

#include "core/text.h"
#include "game/commands.h"
#include "kit/display.h"
#include "kit/input.h"

namespace zolt {

namespace {

// The bet question shares the row with the number question.
int32_t AskBet(Game& g, int col) {
  // Three digits at most, so a bet over 200 can still be typed and is refused by the callers.
  kit::PromptInput(g.d, {.maxLen = 3, .timeout = 180, .echoFg = kit::kBrightWhite,
                         .prompt = " ENTER Amount LESS than 200 : ", .promptFg = kit::kYellow,
                         .row = 21, .col = col, .echo = 1});
  return core::TextToNumber(g.d.InputLine);
}

bool IsQ(const Game& g) { return core::Upper(Answer(g)) == "Q"; }

// Scales Rnd by n, truncates and adds 1: with n = 3, a Rnd of 0.5 gives 1.5, truncated to 1, plus
// 1 is 2.
int16_t Draw(Game& g, int n) {
  return static_cast<int16_t>(static_cast<int>(Rnd(g) * n) + 1);
}

// Codes are those ThreePieFlip sets; 5, the miss, goes to the default and shows the drawn number.
std::string ThreePieMessage(int code, int16_t drawn) {
  switch (code) {
    case 1: return " SORRY...maximum 5 TRIES done for today  HIT ENTER";
    case 2: return " SORRY...not enough bucks to play  HIT ENTER      ";
    case 3: return " I SAID not greater than 200 bucks!!  HIT ENTER   ";
    case 4: return " YOU GOT IT!!!! Good work!            HIT ENTER   ";
    default: return " You MISSED!!! The number was: " + core::NumberText(drawn) + "   HIT ENTER  ";
  }
}

// Code 11 is a flip on an earlier visit today; 5, the miss, goes to the default.
std::string CoinMessage(int code) {
  switch (code) {
    case 1: return " SORRY...maximum flips done for today:  HIT ENTER     ";
    case 11: return " SORRY...try again tomorrow            HIT ENTER     ";
    case 2: return " SORRY...Not enough bucks!!!!           HIT ENTER     ";
    case 3: return " You need to make up your mind!         HIT ENTER     ";
    case 4: return " YOU GOT IT!!!   Good work dude!        HIT ENTER     ";
    default: return " YOU MISSED!!!   Tough luck eh!         HIT ENTER     ";
  }
}

}  // namespace

// Checks run in a set order: tries first, then the done flag for today, then money, each later
// check only when no code is set yet; a refused entry shows its message without asking for a
// number.
void ThreePieFlip(Game& g) {
  PlayerRecord& me = g.me;
  g.ErrorCode = 0;
  // Every entry counts; the counter only has to stay above the limit.
  if (g.ThreeFlipTries < std::numeric_limits<int16_t>::max()) ++g.ThreeFlipTries;
  // The sixth entry of the visit marks the game done in the player record held in memory and
  // refuses.
  if (g.ThreeFlipTries > 5) {
    me.ThreeFlipDone = 'Y';
    g.ErrorCode = 1;
  }
  // A done flag from an earlier LastDate does not refuse.
  if (me.ThreeFlipDone == 'Y' && me.LastDate == g.Today) g.ErrorCode = 1;
  // Money must be at least 1 to play, but a loss is not limited by Money: 1 - 200 leaves -199.
  if (g.ErrorCode == 0 && me.Money < 1) g.ErrorCode = 2;

  int16_t drawn = 0;
  int32_t choice = 0;
  if (g.ErrorCode == 0) {
    // The number is drawn before the choice is asked and stays the same if the bet is asked again.
    drawn = Draw(g, 3);
    kit::ClearToEol(g.d, 21, 1, kit::kBlack);
    kit::PromptInput(g.d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite, .autoEnter = 1,
                           .prompt = " ENTER Number 1-3  or Q to Quit: ", .promptFg = kit::kYellow,
                           .row = 21, .col = 1, .echo = 1});
    choice = core::TextToNumber(g.d.InputLine);
    // Q or a choice outside 1 to 3 leaves with no message and no redraw; the try is already
    // counted.
    if (IsQ(g) || choice < 1 || choice > 3) {
      kit::ClearToEol(g.d, 21, 1, kit::kBlack);
      return;
    }
  }
  for (;;) {
    if (g.ErrorCode == 0) {
      const int32_t bet = AskBet(g, 40);
      // A bet below 1, or nothing typed, leaves without a message.
      if (bet < 1) {
        kit::ClearToEol(g.d, 21, 1, kit::kBlack);
        return;
      }
      // Over 200 is refused before the outcome; the loop shows code 3 and asks for a new bet for
      // the same number.
      if (bet > 200) {
        g.ErrorCode = 3;
      } else if (choice == drawn) {
        // Clamp16 bounds the sum to 16 bits: 32700 + 200 becomes 32767.
        me.Money = Clamp16(static_cast<int64_t>(me.Money) + bet);
        g.ErrorCode = 4;
      } else {
        me.Money = Clamp16(static_cast<int64_t>(me.Money) - bet);
        g.ErrorCode = 5;
      }
    }
    kit::ClearToEol(g.d, 21, 1, kit::kBlack);
    kit::PromptInput(g.d, {.maxLen = 1, .timeout = 120, .echoFg = kit::kBrightWhite,
                           .prompt = ThreePieMessage(g.ErrorCode, drawn), .promptFg = kit::kYellow,
                           .row = 21, .col = 1, .echo = 1});
    // Only code 3 repeats; every other code ends the loop after its message.
    if (g.ErrorCode != 3) break;
    g.ErrorCode = 0;  // the same choice, a new bet
  }
  g.RedrawFlag = 'Y';
  kit::ClearToEol(g.d, 21, 1, kit::kBlack);
}

// The earlier-today flag sets code 11 but later checks can replace it; the third entry of a visit,
// or a refusal, still ends with the screen redrawn.
void FlipCoin(Game& g) {
  PlayerRecord& me = g.me;
  g.ErrorCode = 0;
  if (me.FlipDone == 'Y') g.ErrorCode = 11;
  // Two earlier entries in this visit: the counter is left as it is and the record is written now.
  if (g.FlipsThisSession > 1) {
    // Saved at once, so a visit that ends without quitting still keeps it.
    me.FlipDone = 'Y';
    SaveMyRecord(g);
    g.ErrorCode = 1;
  } else {
    // Each entry past the limit check counts, even one refused for the done flag or for money.
    ++g.FlipsThisSession;
    // Negative money replaces code 11; money of 0 passes here but then fails the bet check, as any
    // bet is at least 1.
    if (me.Money < 0) g.ErrorCode = 2;
    if (g.ErrorCode == 0) {
      const int16_t drawn = Draw(g, 2);
      kit::ClearToEol(g.d, 21, 1, kit::kBlack);
      kit::PromptInput(g.d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite,
                             .autoEnter = 1, .prompt = " ENTER Number 1-2  or Q to Quit: ",
                             .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
      const int32_t choice = core::TextToNumber(g.d.InputLine);
      // Q clears the code, so the game ends with no message.
      if (IsQ(g)) {
        g.ErrorCode = 0;
      } else if (choice != 1 && choice != 2) {
        g.ErrorCode = 3;
      } else {
        // Bets are checked in this order: below 1, more than Money, over 200; so 201 with 150
        // reports too little money.
        const int32_t bet = AskBet(g, 41);
        if (bet < 1) {
          g.ErrorCode = 3;
        } else if (me.Money < bet) {
          g.ErrorCode = 2;
        } else if (bet > 200) {
          g.ErrorCode = 3;
        } else {
          int64_t money = me.Money;
          if (choice == drawn) {
            g.ErrorCode = 4;
            money += 2 * static_cast<int64_t>(bet);
          } else {
            money -= 2 * static_cast<int64_t>(bet);
            g.ErrorCode = 5;
          }
          // The coin pays or takes twice the bet, and the result is floored at 0: 100 lost with a
          // bet of 100 gives -100, kept as 0.
          me.Money = Clamp16(money < 0 ? 0 : money);
        }
      }
    }
  }
  // Code 0, after Q, shows no message.
  if (g.ErrorCode > 0) {
    kit::ClearToEol(g.d, 21, 1, kit::kBlack);
    kit::PromptInput(g.d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite,
                           .prompt = CoinMessage(g.ErrorCode), .promptFg = kit::kYellow, .row = 21,
                           .col = 1, .echo = 1});
  }
  g.RedrawFlag = 'Y';
}

}  // namespace zolt
