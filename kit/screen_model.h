// The local PC text screen as the door sees it: 80x25 cells of character byte
// and attribute, interpreting what is written to it the way the PC's console
// driver does (a subset of ANSI).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

struct ScreenCell {
  unsigned char ch = ' ';
  int attribute = 7;
};

// Told about every change to the cells, so a real screen can follow the model.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  // One character drawn by Write at (row, col).
  virtual void OnPut(int row, int col, unsigned char ch, int attribute) = 0;
  // Rows top..bottom moved up one line; the new bottom line is blank in
  // attribute.
  virtual void OnScroll(int top, int bottom, int attribute) = 0;
  // Columns first..last of row blanked in attribute.
  virtual void OnErase(int row, int first_col, int last_col, int attribute) = 0;
};

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kCells = kRows * kCols;
  // Light grey on black.
  static constexpr int kDefaultAttribute = 7;

  // Blank in light grey on black, cursor home, scrolling on all 25 rows.
  ScreenModel();

  // Bytes as the console device takes them: text, controls and ANSI
  // sequences. A sequence may be split across calls.
  void Write(std::string_view bytes);

  // Direct write into the cells from (row, col): every byte is a glyph, the
  // text is cut at the right edge and the cursor does not move.
  void PutCells(int row, int col, std::string_view text, int attribute);

  // Cursor to the start of the next line, scrolling the region at its foot.
  void NewLine();
  // Blanks whole rows first..last in the current attribute; the cursor stays.
  void ClearRows(int first, int last);
  // Clamped to the screen.
  void MoveCursor(int row, int col);
  // Takes effect for the next scroll; the cursor stays. Invalid ranges are
  // ignored.
  void SetScrollRegion(int top, int bottom);
  // A PC attribute (bg * 16 + fg, + 128 blink).
  void SetAttribute(int attribute);
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }

  // Out-of-range positions give a blank cell.
  ScreenCell Cell(int row, int col) const;
  // The 80 character bytes of a row (empty for rows off the screen).
  std::string RowText(int row) const;
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  int Attribute() const;
  int ScrollTop() const { return top_; }
  int ScrollBottom() const { return bottom_; }
  bool CursorVisible() const { return cursor_visible_; }
  // Row by row; character in the low byte, attribute in the high byte.
  std::array<uint16_t, kCells> Store() const;

  // Not owned; null for none.
  void SetObserver(ScreenObserver* observer) { observer_ = observer; }

 private:
  enum class ParseState { kText, kEscape, kCsi };
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;

  void TakeByte(unsigned char b);
  void TakeText(unsigned char b);
  void TakeCsiByte(unsigned char b);
  void StartSequence();
  void RunCsi(unsigned char final_byte);
  void SelectGraphicRendition();
  // Parameter i, or fallback when missing or 0.
  int Param(int i, int fallback) const;
  void PutGlyph(unsigned char ch);
  void LineFeed();
  void ScrollUp();
  void Erase(int row, int first_col, int last_col);
  void EraseDisplay(int mode);
  void EraseLine(int mode);
  ScreenCell& At(int row, int col) { return cells_[(row - 1) * kCols + col - 1]; }

  std::array<ScreenCell, kCells> cells_;
  int row_ = 1;
  int col_ = 1;
  int saved_row_ = 1;
  int saved_col_ = 1;
  int top_ = 1;
  int bottom_ = kRows;
  bool cursor_visible_ = true;

  // Graphic rendition; the attribute is derived so that reverse and bright
  // combine as on the PC.
  int fg_ = 7;  // 0-7
  int bg_ = 0;  // 0-7
  bool bright_ = false;
  bool blink_ = false;
  bool reverse_ = false;

  ParseState state_ = ParseState::kText;
  std::array<int, kMaxParams> params_{};
  int param_count_ = 0;
  bool param_started_ = false;
  bool private_marker_ = false;
  bool intermediate_ = false;

  ScreenObserver* observer_ = nullptr;
};

}  // namespace kit
