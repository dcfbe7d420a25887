// The caller's terminal in tests: a real terminal emulator fed with what the
// door sent, read back row by row and cell by cell.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testing_support {

class VtScreen {
 public:
  // A UTF-8 terminal decodes UTF-8; otherwise every byte is one character.
  explicit VtScreen(int rows = 25, int cols = 80, bool utf8 = false);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(std::string_view bytes);
  // The terminal's window changes size, as a sysop's would.
  void Resize(int rows, int cols);
  // Row r (1-based) as text, trailing blanks removed.
  std::string Row(int r) const;
  // The whole screen, rows joined by '\n', trailing empty rows removed.
  std::string Text() const;
  // PC colour (0-15) of the cell's foreground and background; bright text
  // counts as the light colour.
  int Foreground(int r, int c) const;
  int Background(int r, int c) const;
  bool Blinking(int r, int c) const;
  // The character shown in the cell (1-based), 0 for an empty cell.
  char32_t Char(int r, int c) const;
  int CursorRow() const;
  int CursorCol() const;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, cols_;
};

}  // namespace testing_support
