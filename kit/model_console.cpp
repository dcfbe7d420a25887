/*
 * Wraps a ScreenModel and a KeyDecoder as a LocalConsole and guards status rows 24 and up.
 * PutCells records what it drew there. After each Write or NewLine, KeepStatusRows compares those
 * rows with the record and redraws any row that differs. A ClearRows over them drops the record
 * until the next PutCells.
 */
#include "kit/model_console.h"

#include <algorithm>
#include <string>

namespace kit {

// Rows 24 and below stay out of the scrolling region unless ScrollWholeScreen widens it.
ModelConsole::ModelConsole() { screen_.SetScrollRegion(1, 23); }

void ModelConsole::Write(std::string_view cp437) {
  screen_.Write(cp437);
  KeepStatusRows();
}

void ModelConsole::MoveCursor(int row, int col) { screen_.MoveCursor(row, col); }

void ModelConsole::ShowCursor(bool shown) { screen_.SetCursorVisible(shown); }

void ModelConsole::SetColour(int fg, int bg) {
  // Colours outside the PC's range fall back to bright white on black.
  if (fg < 0 || fg > 15) fg = 15;
  if (bg < 0 || bg > 7) bg = 0;
  screen_.SetAttribute(Attribute(fg, bg));
}

void ModelConsole::NewLine() {
  screen_.NewLine();
  KeepStatusRows();
}

void ModelConsole::ClearRows(int first, int last) {
  screen_.ClearRows(first, last);
  // Any overlap with the status rows ends the hold, even a clear of only part of them.
  if (first <= ScreenModel::kRows && last >= kFirstStatusRow) status_held_ = false;
}

void ModelConsole::ScrollWholeScreen(bool whole) {
  screen_.SetScrollRegion(1, whole ? ScreenModel::kRows : 23);
}

void ModelConsole::PutCells(int row, int col, std::string_view cp437, int attribute) {
  screen_.PutCells(row, col, cp437, attribute);
  // The hold copies cells back from the screen after the draw, not from the bytes passed in.
  HoldStatusCells(row, col, cp437.size());
}

void ModelConsole::HoldStatusCells(int row, int col, std::size_t count) {
  if (row < kFirstStatusRow || row > ScreenModel::kRows || count == 0) return;
  // Clipped to the row: a draw starting at column kCols-1 with five bytes holds only the last two
  // columns.
  const long last = std::min<long>(ScreenModel::kCols, col + static_cast<long>(count) - 1);
  for (long c = std::max(1, col); c <= last; ++c) {
    status_cells_[(row - kFirstStatusRow) * ScreenModel::kCols + c - 1] =
        screen_.Cell(row, static_cast<int>(c));
  }
  status_held_ = true;
}

void ModelConsole::KeepStatusRows() {
  if (!status_held_) return;
  for (int row = kFirstStatusRow; row <= ScreenModel::kRows; ++row) {
    const ScreenCell* held = &status_cells_[(row - kFirstStatusRow) * ScreenModel::kCols];
    bool changed = false;
    for (int c = 1; c <= ScreenModel::kCols && !changed; ++c) {
      const ScreenCell now = screen_.Cell(row, c);
      changed = now.ch != held[c - 1].ch || now.attribute != held[c - 1].attribute;
    }
    if (!changed) continue;
    // Drawn through PutCells, so a console on a real terminal shows it too.
    for (int c = 1; c <= ScreenModel::kCols;) {
      const int start = c;
      const int attribute = held[c - 1].attribute;
      std::string run;
      for (; c <= ScreenModel::kCols && held[c - 1].attribute == attribute; ++c)
        run += static_cast<char>(held[c - 1].ch);
      // PutCells re-holds the same cells and never calls KeepStatusRows, so the redraw cannot
      // recurse.
      PutCells(row, start, run, attribute);
    }
  }
}

void ModelConsole::Beep() { ++beeps_; }

std::optional<std::string> ModelConsole::ReadKey() { return keys_.Next(); }

}  // namespace kit
