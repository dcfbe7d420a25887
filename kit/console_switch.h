// The sysop's console when it cannot be chosen before the drop file is read:
// until the program chooses, the door's terminal may be the caller's, so no
// key is read at all, and output goes to the console the switch began with
// (the door's own terminal, which shows start-up's messages to whoever is
// there, or nowhere).
#pragma once

#include <memory>

#include "kit/console.h"
#include "kit/null_console.h"

namespace kit {

class ConsoleSwitch : public LocalConsole {
 public:
  explicit ConsoleSwitch(std::unique_ptr<LocalConsole> until_chosen = std::make_unique<NullConsole>())
      : until_chosen_(std::move(until_chosen)) {}

  // The console from now on; the one before it is given back (after the new
  // one took its place, so a terminal they share never leaves the door's
  // modes in between).
  void Choose(std::unique_ptr<LocalConsole> console) {
    chosen_ = std::move(console);
    until_chosen_.reset();
  }
  bool chosen() const { return chosen_ != nullptr; }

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
  int CursorRow() const override { return Out().CursorRow(); }
  int CursorCol() const override { return Out().CursorCol(); }
  std::optional<std::string> ReadKey() override { return Keys().ReadKey(); }
  int InputFd() const override { return chosen_ ? chosen_->InputFd() : -1; }
  bool Seen() const override { return chosen_ && chosen_->Seen(); }
  std::array<uint16_t, 2000> ScreenStore() const override { return Out().ScreenStore(); }
  void RunShell() override { Keys().RunShell(); }
  void PreferStatusRow(int row) override { Out().PreferStatusRow(row); }
  void Flush() override { Out().Flush(); }
  bool TerminalGone() const override { return chosen_ && chosen_->TerminalGone(); }
  bool Behind() const override { return chosen_ && chosen_->Behind(); }
  // Until chosen, no key is read here.
  bool Inert() const override { return Out().Inert(); }

 private:
  LocalConsole& Out() { return chosen_ ? *chosen_ : *until_chosen_; }
  const LocalConsole& Out() const { return chosen_ ? *chosen_ : *until_chosen_; }
  LocalConsole& Keys() {
    if (chosen_) return *chosen_;
    return no_keys_;
  }

  std::unique_ptr<LocalConsole> chosen_;
  std::unique_ptr<LocalConsole> until_chosen_;  // its keys are never asked for
  NullConsole no_keys_;
};

}  // namespace kit
