#include "kit/model_console.h"

namespace kit {

ModelConsole::ModelConsole() { screen_.SetScrollRegion(1, 23); }

void ModelConsole::Write(std::string_view cp437) { screen_.Write(cp437); }

void ModelConsole::MoveCursor(int row, int col) { screen_.MoveCursor(row, col); }

void ModelConsole::ShowCursor(bool shown) { screen_.SetCursorVisible(shown); }

void ModelConsole::SetColour(int fg, int bg) {
  // Colours outside the PC's range fall back to bright white on black.
  if (fg < 0 || fg > 15) fg = 15;
  if (bg < 0 || bg > 7) bg = 0;
  screen_.SetAttribute(Attribute(fg, bg));
}

void ModelConsole::NewLine() { screen_.NewLine(); }

void ModelConsole::ClearRows(int first, int last) { screen_.ClearRows(first, last); }

void ModelConsole::ScrollWholeScreen(bool whole) {
  screen_.SetScrollRegion(1, whole ? ScreenModel::kRows : 23);
}

void ModelConsole::PutCells(int row, int col, std::string_view cp437, int attribute) {
  screen_.PutCells(row, col, cp437, attribute);
}

void ModelConsole::Beep() { ++beeps_; }

std::optional<std::string> ModelConsole::ReadKey() { return keys_.Next(); }

}  // namespace kit
