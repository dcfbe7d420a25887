// The main menu: status panel, the eleven-line menu, notices and dispatch.
#include <string>

#include "core/text.h"
#include "game/commands.h"
#include "kit/display.h"
#include "kit/input.h"

namespace zolt {

namespace {

void Line(Game& g, const std::string& text, int colour, int row, int col) {
  kit::ShowText(g.d, text, colour, kit::kBlack, 0, 0, row, col, 1, 0, 0, 0);
}

void DrawScreen(Game& g) {
  const PlayerRecord& me = g.me;
  ShowTitle(g);
  Line(g, ScoreLine(g, 9), 12, 4, 1);
  Line(g, "Name:  " + me.Alias, 10, 4, 50);
  Line(g, "      Pie 1: " + core::NumberText(me.Pies[1]) + "   ", 10, 5, 1);
  Line(g, "      Pie 2: " + core::NumberText(me.Pies[2]) + "   ", 14, 6, 1);
  Line(g, "      Pie 3: " + core::NumberText(me.Pies[3]) + "   ", 12, 7, 1);
  Line(g, "    Eaten %:" + core::NumberText(me.EatenPercent) + "    ", 10, 8, 1);
  static const struct {
    int row, colour;
    const char* text;
  } kMenu[] = {{10, 13, " (C)huck pie"},
               {11, 12, " (E)at pie"},
               {12, 10, " (T)hree Pie Flip "},
               {13, 10, " (F)lip coin"},
               {14, 14, " (P)urchase pies"},
               {15, 14, " (S)ell Pies"},
               {16, 12, " (V)iew high scores"},
               {17, 15, " (R)eport daily activity"},
               {18, 11, " (N)ame change  (K)ill yourself"},
               {19, 12, " (L)Score Sale "},
               {20, 13, " (Q)uit to BBS"}};
  for (const auto& m : kMenu) Line(g, m.text, m.colour, m.row, 1);
}

bool Is(const std::string& command, char letter) {
  return command.size() == 1 && (command[0] == letter || command[0] == letter - 'A' + 'a');
}

}  // namespace

void MainLoop(Game& g) {
  kit::Door& d = g.d;
  PlayerRecord& me = g.me;
  for (;;) {
    DrawScreen(g);  // loop point A
    for (;;) {      // loop point B
      if (g.RedrawFlag == 'N') Line(g, ScoreLine(g, 5), 12, 4, 1);
      g.RedrawFlag = 'N';
      if (g.AllowanceNotice == 'Y') {
        g.AllowanceNotice = 'N';
        std::string notice = " Your allowance was given today $" + core::NumberText(g.Allowance);
        if (me.AllowanceBonus > 0) {
          notice = "Your allowance: $" + core::NumberText(g.Allowance) + " + BONUS    ";
          me.AllowanceBonus = 0;
        }
        Line(g, notice, 12, 21, 25);
      }
      if (g.BonusNotice == 'Y') {
        g.BonusNotice = 'N';
        Line(g, " You were given some sort of a BONUS !!!!   ", 12, 21, 25);
      }
      kit::PromptInput(d, 1, 180, 15, 0, 1, "Enter command: ", 14, 0, 21, 1, 1);
      const std::string command = Answer(g);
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
      if (me.Score < -10000) {
        g.QuitFlag = 'Y';
        me.DeadMark = 55;
      }
      if (Is(command, 'K')) KillYourself(g);
      if (g.QuitFlag == 'Y' || Is(command, 'Q')) QuitGame(g);
      kit::ClearToEol(d, 21, 1, 0);
      if (g.RedrawFlag == 'Y') break;
    }
  }
}

void KillYourself(Game& g) {
  kit::PromptInput(g.d, 9, 180, 15, 0, 0,
                   "Are you sure you want to kill your player...type YES (in caps) ", 14, 0, 21, 1, 1);
  if (Answer(g) == "YES") {
    g.me.DeadMark = 99;
    g.QuitFlag = 'Y';
  }
}

}  // namespace zolt
