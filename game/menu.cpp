// The main menu: status panel, the eleven-line menu, notices and dispatch.
#include <string>

#include "core/text.h"
#include "game/commands.h"
#include "game/league_play.h"
#include "kit/display.h"
#include "kit/input.h"

namespace zolt {

namespace {

// The title goes first, then the score line on row 4, the alias at column 50, pie counts, eaten
// percent, and menu rows 10 to 20. Row 9 gets the league line only for a league member.
void DrawScreen(Game& g) {
  kit::Door& d = g.d;
  const PlayerRecord& me = g.me;
  ShowTitle(g);
  kit::ShowText(d, ScoreLine(g, 9), {.fg = kit::kLightRed, .row = 4, .col = 1, .newline = 1});
  kit::ShowText(d, "Name:  " + me.Alias,
                {.fg = kit::kLightGreen, .row = 4, .col = 50, .newline = 1});
  ShowPieCounts(g);
  kit::ShowText(d, "    Eaten %:" + core::NumberText(me.EatenPercent) + "    ",
                {.fg = kit::kLightGreen, .row = 8, .col = 1, .newline = 1});
  static const struct {
    int row, colour;
    const char* text;
  } kMenu[] = {{10, kit::kLightMagenta, " (C)huck pie"},
               {11, kit::kLightRed, " (E)at pie"},
               {12, kit::kLightGreen, " (T)hree Pie Flip "},
               {13, kit::kLightGreen, " (F)lip coin"},
               {14, kit::kYellow, " (P)urchase pies"},
               {15, kit::kYellow, " (S)ell Pies"},
               {16, kit::kLightRed, " (V)iew high scores"},
               {17, kit::kBrightWhite, " (R)eport daily activity"},
               {18, kit::kLightCyan, " (N)ame change  (K)ill yourself"},
               {19, kit::kLightRed, " (L)Score Sale "},
               {20, kit::kLightMagenta, " (Q)uit to BBS"}};
  for (const auto& m : kMenu)
    kit::ShowText(d, m.text, {.fg = m.colour, .row = m.row, .col = 1, .newline = 1});
  if (g.InLeague) kit::ShowText(d, " (B)BS league", {.fg = kit::kLightCyan, .row = 9, .col = 1, .newline = 1});
}

// True only for a one-character command equal to letter or its lower-case form. letter must be
// upper case for the conversion to hold: 'C' also accepts 'c'.
bool Is(const std::string& command, char letter) {
  return command.size() == 1 && (command[0] == letter || command[0] == letter - 'A' + 'a');
}

}  // namespace

// The outer loop redraws the whole screen. The inner loop reads commands until one sets RedrawFlag
// to 'Y'. The function has no return of its own, so leaving depends on the commands it calls.
void MainLoop(Game& g) {
  kit::Door& d = g.d;
  PlayerRecord& me = g.me;
  for (;;) {
    DrawScreen(g);  // loop point A
    for (;;) {      // loop point B
      // Without a redraw, only the score line is refreshed, so changes from the last command show.
      if (g.RedrawFlag == 'N')
        kit::ShowText(d, ScoreLine(g, 5), {.fg = kit::kLightRed, .row = 4, .col = 1, .newline = 1});
      // The flag is reset here, so only a command that sets 'Y' again forces the next full redraw.
      g.RedrawFlag = 'N';
      if (g.AllowanceNotice == 'Y') {
        g.AllowanceNotice = 'N';
        std::string notice = " Your allowance was given today $" + core::NumberText(g.Allowance);
        // A bonus replaces the plain notice and is cleared, so it is shown once.
        if (me.AllowanceBonus > 0) {
          notice = "Your allowance: $" + core::NumberText(g.Allowance) + " + BONUS    ";
          me.AllowanceBonus = 0;
        }
        kit::ShowText(d, notice, {.fg = kit::kLightRed, .row = 21, .col = 25, .newline = 1});
      }
      if (g.BonusNotice == 'Y') {
        g.BonusNotice = 'N';
        kit::ShowText(d, " You were given some sort of a BONUS !!!!   ",
                      {.fg = kit::kLightRed, .row = 21, .col = 25, .newline = 1});
      }
      // A single key with auto-enter, so a letter acts without Enter. The input times out after
      // 180.
      kit::PromptInput(d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite, .autoEnter = 1,
                           .prompt = "Enter command: ", .promptFg = kit::kYellow, .row = 21,
                           .col = 1, .echo = 1});
      const std::string command = Answer(g);
      // Each test is separate, but a one-character command matches at most one letter.
      if (Is(command, 'C')) ChuckPieMenu(g);
      if (Is(command, 'E')) EatPie(g);
      if (Is(command, 'S')) SellPies(g);
      if (Is(command, 'T')) ThreePieFlip(g);
      if (Is(command, 'F')) FlipCoin(g);
      if (Is(command, 'P')) BuyPies(g);
      if (Is(command, 'V')) ShowHighScores(g);
      if (Is(command, 'R')) ReportMenu(g);
      if (Is(command, 'N')) ChangeName(g);
      if (Is(command, 'L')) SellScore(g);
      if (g.InLeague && Is(command, 'B')) LeagueMenu(g);
      // This check runs after any command and before K and Q. A score under -10000 marks the
      // player dead with 55 and quits on the same pass, while exactly -10000 survives.
      if (me.Score < -10000) {
        g.QuitFlag = 'Y';
        me.DeadMark = 55;
      }
      if (Is(command, 'K')) KillYourself(g);
      // A quit forced by the death check or by KillYourself goes through the same QuitGame as Q.
      if (g.QuitFlag == 'Y' || Is(command, 'Q')) QuitGame(g);
      // The prompt row is cleared before the next command is read.
      kit::ClearToEol(d, 21, 1, kit::kBlack);
      if (g.RedrawFlag == 'Y') break;
    }
  }
}

void KillYourself(Game& g) {
  kit::PromptInput(g.d, {.maxLen = 9, .timeout = 180, .echoFg = kit::kBrightWhite,
                         .prompt = "Are you sure you want to kill your player...type YES (in caps) ",
                         .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
  // Only the exact capitals "YES" kill. The quit follows in MainLoop, which checks QuitFlag right
  // after K.
  if (Answer(g) == "YES") {
    g.me.DeadMark = 99;
    g.QuitFlag = 'Y';
  }
}

}  // namespace zolt
