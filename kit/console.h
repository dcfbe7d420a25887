// The local console of the BBS machine: an 80x25 PC text screen whose rows 1-23
// are the door window and rows 24-25 the sysop status lines, and the sysop's
// keyboard. Text handed to it is CP437 and may hold ANSI sequences, as the
// "CONS:" device took them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// PC text attribute: background * 16 + foreground, + 128 for blinking.
inline constexpr int Attribute(int fg, int bg, bool blink = false) {
  return (bg & 7) * 16 + (fg & 15) + (blink ? 128 : 0);
}

class LocalConsole {
 public:
  virtual ~LocalConsole() = default;
  // The "CONS:" device: text with ANSI sequences at the cursor.
  virtual void Write(std::string_view cp437) = 0;
  virtual void MoveCursor(int row, int col) = 0;
  virtual void ShowCursor(bool shown) = 0;
  // The current colour for the text written next.
  virtual void SetColour(int fg, int bg) = 0;
  // Cursor to the start of the next line, scrolling the region when at its foot.
  virtual void NewLine() = 0;
  // Clears rows first..last in the current colour.
  virtual void ClearRows(int first, int last) = 0;
  // true: scrolling on all 25 rows; false: confined to the door window (1-23).
  virtual void ScrollWholeScreen(bool whole) = 0;
  // Direct write into the screen cells (status lines, big letters); does not
  // move the cursor.
  virtual void PutCells(int row, int col, std::string_view cp437, int attribute) = 0;
  virtual void Beep() = 0;
  // The cursor's position, 1-based.
  virtual int CursorRow() const = 0;
  virtual int CursorCol() const = 0;
  // One key: a single character, or character 0 followed by a scan code for
  // extended keys; nothing when no key waits.
  virtual std::optional<std::string> ReadKey() = 0;
  // Descriptor to wait on for keys; -1 when there is no keyboard.
  virtual int InputFd() const = 0;
  // False for a console no one can see (there is no screen): a waiting door
  // then never wakes only to redraw it.
  virtual bool Seen() const { return true; }
  // The whole screen, row by row: character in the low byte, attribute in the
  // high byte.
  virtual std::array<uint16_t, 2000> ScreenStore() const = 0;
  // The system's command interpreter, run interactively on this console until
  // the sysop leaves it; nothing when the console is not a terminal.
  virtual void RunShell() = 0;
  // Which status line (24 or 25) a screen with room for only one of them
  // shows: 25 while the sysop holds the key help, else 24. Screens with room
  // for both ignore it.
  virtual void PreferStatusRow(int /*row*/) {}
  // Sends what a console that gathers its output holds (the kit calls it
  // before every wait, so the sysop sees each screen whole); nothing for one
  // that draws at once.
  virtual void Flush() {}
  // True once the console's terminal has hung up or its keyboard has ended:
  // a local game has lost its player.
  virtual bool TerminalGone() const { return false; }
  // True while output the terminal could not take has been dropped: the next
  // Flush that finds room draws the screen whole, so a waiting door comes
  // back to flush within a second rather than at its next deadline.
  virtual bool Behind() const { return false; }
  // True for a console with no screen and no keyboard at all: nothing drawn
  // on it is kept anywhere, and no key ever comes from it.
  virtual bool Inert() const { return false; }
};

}  // namespace kit
