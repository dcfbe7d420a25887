// A local console that is only a screen in memory and a queue of keys: the
// sysop's screen in tests, and the state behind the real terminal console.
//
// Rows 24-25 are the kit's: what it draws there directly (PutCells) is put
// back whenever text written to the screen changes it (a screen file that
// clears the screen, a scroll of the whole screen), so the sysop's status
// lines never wait for their next refresh. The caller's screen is not
// concerned. A ClearRows over them lets them go (the shell, the display
// switched off, the error banner).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "kit/console.h"
#include "kit/keys.h"
#include "kit/screen_model.h"

namespace kit {

class ModelConsole : public LocalConsole {
 public:
  // The door window (rows 1-23) scrolls; light grey on black; cursor home.
  ModelConsole();

  void Write(std::string_view cp437) override;
  void MoveCursor(int row, int col) override;
  void ShowCursor(bool shown) override;
  void SetColour(int fg, int bg) override;
  void NewLine() override;
  void ClearRows(int first, int last) override;
  void ScrollWholeScreen(bool whole) override;
  void PutCells(int row, int col, std::string_view cp437, int attribute) override;
  void Beep() override;
  int CursorRow() const override { return screen_.CursorRow(); }
  int CursorCol() const override { return screen_.CursorCol(); }
  std::optional<std::string> ReadKey() override;
  int InputFd() const override { return -1; }
  std::array<uint16_t, 2000> ScreenStore() const override { return screen_.Store(); }
  // No interpreter behind a screen in memory: only counted.
  void RunShell() override { ++shell_runs_; }

  // Bytes as a terminal keyboard would send them (one read).
  void PushKeys(std::string_view bytes) { keys_.Feed(bytes); }
  const ScreenModel& screen() const { return screen_; }
  int beeps() const { return beeps_; }
  int shell_runs() const { return shell_runs_; }

 protected:
  ScreenModel& mutable_screen() { return screen_; }
  KeyDecoder& key_decoder() { return keys_; }

 private:
  static constexpr int kFirstStatusRow = 24;

  // Remembers the cells of rows 24-25 that the kit has just drawn.
  void HoldStatusCells(int row, int col, std::size_t count);
  // Draws rows 24-25 again where written text changed them.
  void KeepStatusRows();

  ScreenModel screen_;
  bool status_held_ = false;
  std::array<ScreenCell, 2 * ScreenModel::kCols> status_cells_{};
  KeyDecoder keys_;
  int beeps_ = 0;
  int shell_runs_ = 0;
};

}  // namespace kit
