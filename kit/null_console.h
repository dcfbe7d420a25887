// The local console of a machine without a screen: output goes nowhere and no
// key is ever pressed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/console.h"

namespace kit {

class NullConsole : public LocalConsole {
 public:
  void Write(std::string_view cp437) override;
  void MoveCursor(int row, int col) override;
  void ShowCursor(bool shown) override;
  void SetColour(int fg, int bg) override;
  void NewLine() override;
  void ClearRows(int first, int last) override;
  void ScrollWholeScreen(bool whole) override;
  void PutCells(int row, int col, std::string_view cp437, int attribute) override;
  void Beep() override;
  int CursorRow() const override { return 1; }
  int CursorCol() const override { return 1; }
  std::optional<std::string> ReadKey() override;
  int InputFd() const override { return -1; }
  bool Seen() const override { return false; }
  bool Inert() const override { return true; }
  // Blank cells in light grey on black.
  std::array<uint16_t, 2000> ScreenStore() const override;
  void RunShell() override;
};

}  // namespace kit
