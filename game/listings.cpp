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

// List rows start under the title and under the header on row 3, and each new page resets to this
// row.
constexpr int kFirstRow = 4;
// Rows 4 through 18 hold entries, so 19 - 4 = 15 entries print before the page prompt.
constexpr int kPageEndRow = 19;  // 15 lines a page
// Log slots 1 through 21 are read whatever LogCount says, so with 25 entries only the first 21
// appear, with no paging.
constexpr int kHitsShown = 21;   // one screen of the log list

// SCORE heads column 33, but the numbers below it print at column 35.
void ListingHeader(Game& g) {
  kit::ShowText(g.d, "NBR", {.fg = kit::kLightMagenta, .row = 3, .col = 1});
  kit::ShowText(g.d, "NAME", {.fg = kit::kLightMagenta, .row = 3, .col = 7});
  kit::ShowText(g.d, "SCORE", {.fg = kit::kLightMagenta, .row = 3, .col = 33});
  kit::ShowText(g.d, "DATE", {.fg = kit::kLightMagenta, .row = 3, .col = 50, .newline = 1});
}

// ShowFile takes a std::string, so the file name is copied into one first.
void ShowFileAsIs(Game& g, const char* name) {
  std::string file = name;
  kit::ShowFile(g.d, file, 0, 0);
}

// Hits go on consecutive rows from row 1. Free slots are skipped without leaving a blank row, and
// the screen ends with an Enter pause.
void ShowTodaysHits(Game& g) {
  kit::ClearScreen(g.d, kit::kBlack);
  int row = 1;
  for (int i = 1; i <= kHitsShown; ++i) {
    // Trailing blanks are trimmed first, so a blank-padded "NONE" also counts as free.
    const std::string alias = TrimTrailing(g.log[i].LogAlias);
    if (alias == "NONE") continue;
    kit::ShowText(g.d,
                  std::string(16, ' ') + alias + "  Hit Damage = " +
                      core::NumberText(g.log[i].LogDamage),
                  {.fg = kit::kLightCyan, .row = row, .col = 1, .newline = 1});
    ++row;
  }
  kit::PressEnter(g.d);
}

}  // namespace

// RedrawFlag is set so that the caller repaints its own screen afterwards. Slots are listed in
// table order with their slot numbers, so a free slot leaves a gap: with slot 2 free, the rows
// read 1 and then 3. At exactly 15 entries the page prompt still fires, and an empty page follows
// before the final pause.
void ShowHighScores(Game& g) {
  kit::Door& d = g.d;
  g.RedrawFlag = 'Y';
  ShowTitle(g);
  ListingHeader(g);
  int line = kFirstRow;
  for (int i = 1; i <= kSlots; ++i) {
    const TableEntry& t = g.table[i];
    if (t.TableAlias == "NONE") continue;
    kit::ShowText(d, core::NumberText(i), {.fg = kit::kYellow, .row = line, .col = 1});
    kit::ShowText(d, t.TableAlias, {.fg = kit::kLightGreen, .row = line, .col = 7});
    kit::ShowText(d, core::NumberText(t.TableScore),
                  {.fg = kit::kLightGreen, .row = line, .col = 35});
    kit::ShowText(d, t.TableDate, {.fg = kit::kLightGreen, .row = line, .col = 50, .newline = 1});
    ++line;
    if (line == kPageEndRow) {
      kit::PromptInput(d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite,
                           .prompt = "Hit ENTER to continue or 'Q' to quit ",
                           .promptFg = kit::kYellow, .row = 22, .col = 20, .echo = 1});
      // The answer is upper-cased, so q also quits. Returning here skips the final PressEnter,
      // while Enter or any other key starts a fresh page.
      if (core::Upper(Answer(g)) == "Q") return;
      kit::ClearScreen(d, kit::kBlack);
      ShowTitle(g);
      ListingHeader(g);
      line = kFirstRow;
    }
  }
  kit::PressEnter(d);
}

// The menu repeats until R. Every other key, including an unknown one, redraws ZOLRPT1.ANS and
// prompts again. Because of autoEnter, one key is taken without Enter.
void ReportMenu(Game& g) {
  kit::Door& d = g.d;
  for (;;) {
    // Row 21 is cleared so that the previous prompt or answer is gone before the screen is
    // redrawn.
    kit::ClearToEol(d, 21, 1, kit::kBlack);
    g.RedrawFlag = 'Y';
    ShowFileAsIs(g, "ZOLRPT1.ANS");
    kit::PromptInput(d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite, .autoEnter = 1,
                         .prompt = "Enter command: ", .promptFg = kit::kYellow, .row = 21, .col = 1,
                         .echo = 1});
    const std::string command = core::Upper(Answer(g));
    if (command == "R") {
      kit::ClearToEol(d, 21, 1, kit::kBlack);
      return;
    }
    // D and S both replace this value before ShowDayLog sees it.
    std::string wanted = "000000";
    if (command == "D") wanted = g.Today;
    if (command == "S") {
      kit::PromptInput(d, {.maxLen = 10, .timeout = 180, .echoFg = kit::kBrightWhite,
                           .prompt = "Enter DATE (YYMMDD)  ", .promptFg = kit::kYellow, .row = 21,
                           .col = 31, .echo = 1});
      wanted = Answer(g);
      // Fewer than 6 characters go back to the menu without a listing. Longer answers such as
      // "2612120" pass through as typed.
      if (wanted.size() < 6) continue;
    }
    // A key that matches no branch falls through to the next pass of the loop.
    if (command == "D" || command == "S") {
      ShowDayLog(g, wanted);
    } else if (command == "T") {
      ShowTodaysHits(g);
    } else if (command == "N" || command == "H") {
      kit::ClearScreen(d, kit::kBlack);
      // A missing file still reaches the Enter pause, and the tests expect "File not found!" among
      // the bytes sent in that case.
      ShowFileAsIs(g, command == "N" ? "ZOLNEWS.TXT" : "ZOLHELP.TXT");
      kit::PressEnter(d);
    }
  }
}

}  // namespace zolt
