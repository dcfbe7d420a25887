// What the game lists for the caller: the player listing (also the throwing
// menu's target view) and the daily report's sub-menu.
#include <string>

#include "core/text.h"
#include "game/commands.h"
#include "kit/display.h"
#include "kit/file_display.h"
#include "kit/input.h"

namespace zolt {

namespace {

constexpr int kFirstRow = 4;
constexpr int kPageEndRow = 19;  // 15 lines a page
constexpr int kHitsShown = 21;   // one screen of the log list

void Cell(Game& g, const std::string& text, int colour, int row, int col, int newline) {
  kit::ShowText(g.d, text, colour, kit::kBlack, 0, 0, row, col, newline, 0, 0, 0);
}

void ListingHeader(Game& g) {
  Cell(g, "NBR", kit::kLightMagenta, 3, 1, 0);
  Cell(g, "NAME", kit::kLightMagenta, 3, 7, 0);
  Cell(g, "SCORE", kit::kLightMagenta, 3, 33, 0);
  Cell(g, "DATE", kit::kLightMagenta, 3, 50, 1);
}

void ShowFileAsIs(Game& g, const char* name) {
  std::string file = name;
  kit::ShowFile(g.d, file, 0, 0);
}

void ShowTodaysHits(Game& g) {
  kit::ClearScreen(g.d, 0);
  int row = 1;
  for (int i = 1; i <= kHitsShown; ++i) {
    const std::string alias = TrimTrailing(g.log[i].LogAlias);
    if (alias == "NONE") continue;
    Cell(g, std::string(16, ' ') + alias + "  Hit Damage = " + core::NumberText(g.log[i].LogDamage),
         kit::kLightCyan, row, 1, 1);
    ++row;
  }
  kit::PressEnter(g.d);
}

}  // namespace

void ShowHighScores(Game& g) {
  kit::Door& d = g.d;
  g.RedrawFlag = 'Y';
  ShowTitle(g);
  ListingHeader(g);
  int line = kFirstRow;
  for (int i = 1; i <= kSlots; ++i) {
    const TableEntry& t = g.table[i];
    if (t.TableAlias == "NONE") continue;
    Cell(g, core::NumberText(i), kit::kYellow, line, 1, 0);
    Cell(g, t.TableAlias, kit::kLightGreen, line, 7, 0);
    Cell(g, core::NumberText(t.TableScore), kit::kLightGreen, line, 35, 0);
    Cell(g, t.TableDate, kit::kLightGreen, line, 50, 1);
    ++line;
    if (line == kPageEndRow) {
      kit::PromptInput(d, 1, 180, 15, 0, 0, "Hit ENTER to continue or 'Q' to quit ", kit::kYellow, 0,
                       22, 20, 1);
      if (core::Upper(Answer(g)) == "Q") return;
      kit::ClearScreen(d, 0);
      ShowTitle(g);
      ListingHeader(g);
      line = kFirstRow;
    }
  }
  kit::PressEnter(d);
}

void ReportMenu(Game& g) {
  kit::Door& d = g.d;
  for (;;) {
    kit::ClearToEol(d, 21, 1, 0);
    g.RedrawFlag = 'Y';
    ShowFileAsIs(g, "ZOLRPT1.ANS");
    kit::PromptInput(d, 1, 180, 15, 0, 1, "Enter command: ", kit::kYellow, 0, 21, 1, 1);
    const std::string command = core::Upper(Answer(g));
    if (command == "R") {
      kit::ClearToEol(d, 21, 1, 0);
      return;
    }
    std::string wanted = "000000";
    if (command == "D") wanted = g.Today;
    if (command == "S") {
      kit::PromptInput(d, 10, 180, 15, 0, 0, "Enter DATE (YYMMDD)  ", kit::kYellow, 0, 21, 31, 1);
      wanted = Answer(g);
      if (wanted.size() < 6) continue;
    }
    if (command == "D" || command == "S") {
      ShowDayLog(g, wanted);
    } else if (command == "T") {
      ShowTodaysHits(g);
    } else if (command == "N" || command == "H") {
      kit::ClearScreen(d, 0);
      ShowFileAsIs(g, command == "N" ? "ZOLNEWS.TXT" : "ZOLHELP.TXT");
      kit::PressEnter(d);
    }
  }
}

}  // namespace zolt
