// Chat, command shell and the screen store that brings the caller's screen
// back after them.
#include "kit/caller_line.h"
#include "kit/display.h"
#include "kit/input.h"
#include "kit/status.h"

#include <algorithm>
#include <string>

#include "core/text.h"

namespace kit {

namespace {

int MinuteOfDay(const DateTime& t) { return t.hour * 60 + t.minute; }

// Where the interrupted prompt was, to go back there afterwards.
struct Interrupted {
  int16_t row;
  int16_t col;
  std::string input;
};

Interrupted Remember(const Door& d) { return {d.s.CursorRow, d.s.CursorCol, d.InputLine}; }

void Resume(Door& d, const Interrupted& at) {
  d.s.CursorRow = at.row;
  d.s.CursorCol = at.col;
  ShowText(d, std::string_view(), {.fg = kBrightWhite, .row = at.row, .col = at.col});
  d.InputLine = at.input;
}

}  // namespace

void ScreenSave(Door& d, ScreenStoreCells& store) { store = d.console.ScreenStore(); }

void RepaintScreen(Door& d, const ScreenStoreCells& store) {
  ClearScreen(d, kBlack);
  std::string run;
  int fg = kLightGrey, bg = kBlack, blink = 0;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const uint16_t cell = store[static_cast<size_t>((row - 1) * 80 + col - 1)];
      const char ch = static_cast<char>(cell & 0xFF);
      const int attribute = cell >> 8;
      const int cellFg = attribute & 15, cellBg = (attribute >> 4) & 7, cellBlink = attribute >> 7;
      if (cellFg == fg && cellBg == bg && cellBlink == blink) {
        run += ch;
        continue;
      }
      ShowText(d, run, {.fg = fg, .bg = bg, .blink = blink});
      fg = cellFg;
      bg = cellBg;
      blink = cellBlink;
      ShowText(d, std::string_view(&ch, 1), {.fg = fg, .bg = bg, .blink = blink});
      run.clear();
    }
    ShowText(d, run, {.fg = fg, .bg = bg, .blink = blink, .newline = row < 23 ? 1 : 0});
    run.clear();
  }
  // The local screen wraps as soon as a row's last column is written, so the
  // full rows above have scrolled the window there: its cells are put back.
  if (d.s.ScreenDisplay) {
    for (int row = 1; row <= 23; ++row) {
      int col = 1;
      while (col <= 80) {
        const size_t first = static_cast<size_t>((row - 1) * 80 + col - 1);
        const int attribute = store[first] >> 8;
        std::string cells;
        while (col <= 80 && (store[first + cells.size()] >> 8) == attribute) {
          cells += static_cast<char>(store[first + cells.size()] & 0xFF);
          ++col;
        }
        d.console.PutCells(row, col - static_cast<int>(cells.size()), cells, attribute);
      }
    }
    d.console.MoveCursor(d.s.CursorRow, d.s.CursorCol);
  }
}

void SysopChat(Door& d) {
  Session& s = d.s;
  const bool display = s.ScreenDisplay;
  s.ScreenDisplay = true;
  ScreenStoreCells store;
  ScreenSave(d, store);
  const Interrupted at = Remember(d);

  ClearScreen(d, kBlack);
  const DateTime start = d.sys.Now();
  ShowText(d, "Sysop CHAT active at " + core::HourMinuteText(start),
           {.fg = kBrightWhite, .newline = 1});

  d.ChatActive = 1;
  s.CursorRow = 3;
  s.CursorCol = 1;
  do {
    d.console.MoveCursor(s.CursorRow, s.CursorCol);
    PromptInput(d, {.echoFg = kLightGreen, .autoEnter = 1, .promptFg = kLightCyan, .echo = 1});
  } while (d.InputLine != s.EscChar);

  d.InputLine.clear();
  NewLines(d, 2);
  const DateTime end = d.sys.Now();
  ShowText(d, "Sysop CHAT ended at " + core::HourMinuteText(end),
           {.fg = kBrightWhite, .newline = 1});
  // A chat across midnight ends "before" it started: it still lasted minutes,
  // never a negative day.
  int minutes = MinuteOfDay(end) - MinuteOfDay(start);
  if (minutes < 0) minutes += 1440;
  s.TimeAdjust = static_cast<int16_t>(
      std::clamp<int64_t>(static_cast<int64_t>(s.TimeAdjust) - minutes, -32768, 32767));
  StatusLines(d);

  d.ChatActive = 0;
  s.ScreenDisplay = display;
  if (display == 0) {
    d.console.SetColour(kLightGrey, kBlack);
    d.console.ScrollWholeScreen(true);
    d.console.ClearRows(1, 25);
  }

  PressEnter(d);
  RepaintScreen(d, store);
  Resume(d, at);
}

void SysopShell(Door& d) {
  Session& s = d.s;
  ScreenStoreCells store;
  ScreenSave(d, store);
  const Interrupted at = Remember(d);

  NewLines(d, 1);
  ShowText(d, "Sysop has exited to DOS ...", {.fg = kLightRed, .newline = 1});
  NewLines(d, 1);

  d.console.ScrollWholeScreen(true);
  d.console.SetColour(kLightGrey, kBlack);
  d.console.ClearRows(1, 25);
  d.console.MoveCursor(1, 1);
  FlushOutput(d);  // the caller is told before the sysop goes
  d.console.RunShell();
  d.console.SetColour(kLightGrey, kBlack);
  d.console.ClearRows(1, 25);

  // The sysop's time away is not the caller's inactivity.
  s.LastKeySecond = SecondsNow(d);

  ClearScreen(d, kBlack);
  NewLines(d, 2);
  ShowText(d, "I'm back. Thanks for waiting!", {.fg = kLightCyan, .newline = 1, .centre = 1});

  PressEnter(d);
  RepaintScreen(d, store);
  Resume(d, at);
}

}  // namespace kit
