/*
 * Every output call does nothing, ReadKey always returns nullopt, and ScreenStore reports a blank
 * screen.
 */
#include "kit/null_console.h"

namespace kit {

void NullConsole::Write(std::string_view) {}
void NullConsole::MoveCursor(int, int) {}
void NullConsole::ShowCursor(bool) {}
void NullConsole::SetColour(int, int) {}
void NullConsole::NewLine() {}
void NullConsole::ClearRows(int, int) {}
void NullConsole::ScrollWholeScreen(bool) {}
void NullConsole::PutCells(int, int, std::string_view, int) {}
void NullConsole::Beep() {}
std::optional<std::string> NullConsole::ReadKey() { return std::nullopt; }

std::array<uint16_t, 2000> NullConsole::ScreenStore() const {
  std::array<uint16_t, 2000> store;
  // Each cell packs the character in the low byte and attribute 7 in the high byte.
  store.fill(static_cast<uint16_t>(' ' | (7 << 8)));
  return store;
}

void NullConsole::RunShell() {}

}  // namespace kit
