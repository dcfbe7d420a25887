// The sysop's console when it cannot be chosen before the drop file is read:
// until the program chooses, no key is read at all (the door's terminal may
// be the caller's), and output goes to an early console made on first use, so
// start-up errors still reach a screen.
#pragma once

#include <functional>
#include <memory>

#include "kit/console.h"
#include "kit/null_console.h"

namespace kit {

class ConsoleSwitch : public LocalConsole {
 public:
  using Maker = std::function<std::unique_ptr<LocalConsole>()>;
  explicit ConsoleSwitch(Maker early) : early_(std::move(early)) {}

  // The console from now on; the early one, if it was made, is closed first.
  void Choose(std::unique_ptr<LocalConsole> console);
  bool chosen() const { return chosen_; }

  void Write(std::string_view cp437) override { Out().Write(cp437); }
  void MoveCursor(int row, int col) override { Out().MoveCursor(row, col); }
  void ShowCursor(bool shown) override { Out().ShowCursor(shown); }
  void SetColour(int fg, int bg) override { Out().SetColour(fg, bg); }
  void NewLine() override { Out().NewLine(); }
  void ClearRows(int first, int last) override { Out().ClearRows(first, last); }
  void ScrollWholeScreen(bool whole) override { Out().ScrollWholeScreen(whole); }
  void PutCells(int row, int col, std::string_view cp437, int attribute) override {
    Out().PutCells(row, col, cp437, attribute);
  }
  void Beep() override { Out().Beep(); }
  int CursorRow() const override { return Current().CursorRow(); }
  int CursorCol() const override { return Current().CursorCol(); }
  std::optional<std::string> ReadKey() override { return Keys().ReadKey(); }
  int InputFd() const override { return chosen_ ? Current().InputFd() : -1; }
  std::array<uint16_t, 2000> ScreenStore() const override { return Current().ScreenStore(); }
  void RunShell() override { Keys().RunShell(); }

 private:
  LocalConsole& Out();
  const LocalConsole& Current() const {
    if (console_) return *console_;
    return none_;
  }
  LocalConsole& Keys() {
    if (chosen_ && console_) return *console_;
    return none_;
  }

  Maker early_;
  std::unique_ptr<LocalConsole> console_;
  NullConsole none_;
  bool chosen_ = false;
};

}  // namespace kit
