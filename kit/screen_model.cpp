/*
 * Keeps a cell-by-cell model of the screen by interpreting the bytes written to it as text and
 * ANSI escape sequences. Write feeds each byte to a three-state parser: text, just after ESC, and
 * inside a CSI sequence. That parser collects numeric parameters and, at a final byte, moves the
 * cursor, erases, changes colours or sets the scroll region. Printable bytes land in cells_
 * through PutGlyph with the current PC-style attribute: background times 16, plus foreground, plus
 * 8 for bright and 128 for blink. An optional observer is told of each glyph, scroll and erase,
 * but not of PutCells. Cell, RowText and Store read the model back.
 */
#include "kit/screen_model.h"

#include <algorithm>

namespace kit {
namespace {

// ANSI colour numbers are red-green-blue ordered, PC colours blue-green-red.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ESC 7 and ESC 8 (save/restore) are the only two-byte escapes with a meaning
// here; others may carry a few intermediate bytes before their final byte.
constexpr int kMaxEscapeIntermediates = 4;

}  // namespace

ScreenModel::ScreenModel() { cells_.fill(ScreenCell{}); }

void ScreenModel::Write(std::string_view bytes) {
  for (char c : bytes) TakeByte(static_cast<unsigned char>(c));
}

void ScreenModel::TakeByte(unsigned char b) {
  switch (state_) {
    case ParseState::kText:
      TakeText(b);
      return;
    case ParseState::kEscape:
      // '[' opens a CSI sequence only directly after ESC; after intermediate bytes it is an
      // ordinary final byte that ends the sequence.
      if (b == '[' && param_count_ == 0) {
        state_ = ParseState::kCsi;
      } else if (b == 0x1B) {
        // An ESC inside a sequence abandons it and starts a new one.
        StartSequence();
      } else if (b >= 0x20 && b <= 0x2F) {
        // Intermediate bytes are counted in param_count_; past four, the sequence is dropped and
        // the following bytes print as text.
        if (++param_count_ > kMaxEscapeIntermediates) state_ = ParseState::kText;
      } else if (b >= 0x30 && b <= 0x7E) {
        // ESC 7 and ESC 8 count only without intermediates; any other final byte just ends the
        // sequence.
        if (param_count_ == 0 && b == '7') {
          saved_row_ = row_;
          saved_col_ = col_;
        } else if (param_count_ == 0 && b == '8') {
          MoveCursor(saved_row_, saved_col_);
        }
        state_ = ParseState::kText;
      } else {
        // Not part of any escape: the ESC is dropped, the byte counts.
        state_ = ParseState::kText;
        TakeText(b);
      }
      return;
    case ParseState::kCsi:
      TakeCsiByte(b);
      return;
  }
}

// Clears everything a previous sequence left, so each sequence starts with no parameters and no
// flags.
void ScreenModel::StartSequence() {
  state_ = ParseState::kEscape;
  params_.fill(0);
  param_count_ = 0;
  param_started_ = false;
  private_marker_ = false;
  intermediate_ = false;
}

void ScreenModel::TakeText(unsigned char b) {
  switch (b) {
    case 0x07:  // The bell is for the caller; the local screen stays quiet.
    case 0x0C:
      return;
    case 0x08:
      // Backspace only moves left, erases nothing and stops at column 1.
      col_ = std::max(1, col_ - 1);
      return;
    case 0x09:
      // Moves to the next tab stop, one past a multiple of 8: column 1 goes to 9 and column 10 to
      // 17, never past kCols.
      col_ = std::min(kCols, ((col_ - 1) / 8 + 1) * 8 + 1);
      return;
    case 0x0A:
      LineFeed();
      return;
    case 0x0D:
      col_ = 1;
      return;
    case 0x1B:
      StartSequence();
      return;
    default:
      PutGlyph(b);
  }
}

// The first digit or separator opens parameter 1. Digits build the current parameter in decimal,
// so "12;5" gives 12 and 5; a leading ";" leaves parameter 1 at 0, which Param turns into its
// default.
void ScreenModel::TakeCsiByte(unsigned char b) {
  if (b >= '0' && b <= '9') {
    if (!param_started_) {
      param_started_ = true;
      param_count_ = 1;
    }
    if (param_count_ <= kMaxParams) {
      int& p = params_[param_count_ - 1];
      // The value is capped at kMaxParamValue, so a long run of digits cannot overflow.
      p = std::min(kMaxParamValue, p * 10 + (b - '0'));
    }
  } else if (b == ';' || b == ':') {
    if (!param_started_) {
      param_started_ = true;
      param_count_ = 1;
    }
    // Parameters past the cap are counted but not kept.
    if (param_count_ <= kMaxParams) ++param_count_;
  } else if (b >= 0x3C && b <= 0x3F) {
    // A marker such as '?' in "ESC [ ? 25 l" routes the sequence to the private-mode handling in
    // RunCsi.
    private_marker_ = true;
  } else if (b >= 0x20 && b <= 0x2F) {
    intermediate_ = true;
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = ParseState::kText;
    RunCsi(b);
  } else if (b == 0x1B) {
    StartSequence();
  } else {
    // A byte that cannot be inside a sequence ends it unfinished.
    state_ = ParseState::kText;
    TakeText(b);
  }
}

// A parameter that is missing or zero gives the fallback, so "ESC [ 0 A" and "ESC [ A" both move
// up one row.
int ScreenModel::Param(int i, int fallback) const {
  if (i >= std::min(param_count_, kMaxParams) || params_[i] == 0) return fallback;
  return params_[i];
}

void ScreenModel::RunCsi(unsigned char final_byte) {
  if (private_marker_) {
    // Only the cursor's visibility matters of the private modes.
    if ((final_byte == 'h' || final_byte == 'l')) {
      for (int i = 0; i < std::min(param_count_, kMaxParams); ++i) {
        if (params_[i] == 25) cursor_visible_ = (final_byte == 'h');
      }
    }
    return;
  }
  // Sequences with intermediate bytes are ignored entirely.
  if (intermediate_) return;
  switch (final_byte) {
    case 'H':
    case 'f':
      MoveCursor(Param(0, 1), Param(1, 1));
      break;
    case 'A':
      // Relative moves clamp through MoveCursor, so moving up from row 1 stays on row 1.
      MoveCursor(row_ - Param(0, 1), col_);
      break;
    case 'B':
      MoveCursor(row_ + Param(0, 1), col_);
      break;
    case 'C':
      MoveCursor(row_, col_ + Param(0, 1));
      break;
    case 'D':
      MoveCursor(row_, col_ - Param(0, 1));
      break;
    case 'J':
      EraseDisplay(Param(0, 0));
      break;
    case 'K':
      EraseLine(Param(0, 0));
      break;
    case 'm':
      SelectGraphicRendition();
      break;
    case 's':
      saved_row_ = row_;
      saved_col_ = col_;
      break;
    case 'u':
      MoveCursor(saved_row_, saved_col_);
      break;
    case 'r': {
      int top = Param(0, 1);
      // Only top below bottom is applied: "ESC [ 5 ; 20 r" sets rows 5 to 20 and homes the cursor;
      // bottom is clamped to kRows.
      int bottom = std::min(kRows, Param(1, kRows));
      if (top < bottom) {
        SetScrollRegion(top, bottom);
        MoveCursor(1, 1);
      }
      break;
    }
    default:
      break;
  }
}

void ScreenModel::SelectGraphicRendition() {
  // With no parameters the count is still 1 and params_[0] is 0, so "ESC [ m" resets the colours.
  int count = std::max(1, std::min(param_count_, kMaxParams));
  for (int i = 0; i < count; ++i) {
    int p = params_[i];
    if (p == 0) {
      fg_ = 7;
      bg_ = 0;
      bright_ = blink_ = reverse_ = false;
    } else if (p == 1) {
      bright_ = true;
    } else if (p == 5 || p == 6) {
      blink_ = true;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 22) {
      bright_ = false;
    } else if (p == 25) {
      blink_ = false;
    } else if (p == 27) {
      reverse_ = false;
    } else if (p >= 30 && p <= 37) {
      // ANSI 31 (red) maps to PC colour 4, and 34 (blue) to 1.
      fg_ = kAnsiToPc[p - 30];
    } else if (p == 39) {
      fg_ = 7;
    } else if (p >= 40 && p <= 47) {
      bg_ = kAnsiToPc[p - 40];
    } else if (p == 49) {
      bg_ = 0;
    }
  }
}

int ScreenModel::Attribute() const {
  int fg = reverse_ ? bg_ : fg_;
  int bg = reverse_ ? fg_ : bg_;
  // Reverse swaps foreground and background before bright and blink are added: foreground 7 and
  // background 1 with bright give 16 + 7 + 8 = 31.
  return bg * 16 + fg + (bright_ ? 8 : 0) + (blink_ ? 128 : 0);
}

// Unpacks a PC attribute: 0x1F gives foreground 7, bright, background 1 and no blink; reverse is
// cleared, so Attribute returns the same byte.
void ScreenModel::SetAttribute(int attribute) {
  fg_ = attribute & 7;
  bright_ = (attribute & 8) != 0;
  bg_ = (attribute >> 4) & 7;
  blink_ = (attribute & 128) != 0;
  reverse_ = false;
}

// After the glyph the cursor advances; at the last column it wraps to column 1 of the next line,
// which may scroll.
void ScreenModel::PutGlyph(unsigned char ch) {
  int attribute = Attribute();
  At(row_, col_) = ScreenCell{ch, attribute};
  if (observer_ != nullptr) observer_->OnPut(row_, col_, ch, attribute);
  if (col_ < kCols) {
    ++col_;
  } else {
    col_ = 1;
    LineFeed();
  }
}

void ScreenModel::LineFeed() {
  // Only a line feed on the region's bottom row scrolls. Below the region the cursor moves down
  // without scrolling, and on the last row it stays.
  if (row_ == bottom_) {
    ScrollUp();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void ScreenModel::NewLine() {
  col_ = 1;
  LineFeed();
}

void ScreenModel::ScrollUp() {
  // Rows top_ to bottom_ move up one, and the freed bottom row is blanked with the current
  // attribute; rows outside the region stay.
  auto first = cells_.begin() + (top_ - 1) * kCols;
  auto last = cells_.begin() + bottom_ * kCols;
  std::copy(first + kCols, last, first);
  int attribute = Attribute();
  std::fill(last - kCols, last, ScreenCell{' ', attribute});
  if (observer_ != nullptr) observer_->OnScroll(top_, bottom_, attribute);
}

void ScreenModel::Erase(int row, int first_col, int last_col) {
  if (row < 1 || row > kRows) return;
  first_col = std::max(1, first_col);
  last_col = std::min(kCols, last_col);
  if (first_col > last_col) return;
  int attribute = Attribute();
  for (int c = first_col; c <= last_col; ++c) At(row, c) = ScreenCell{' ', attribute};
  if (observer_ != nullptr) observer_->OnErase(row, first_col, last_col, attribute);
}

void ScreenModel::EraseDisplay(int mode) {
  // Mode 0 erases from the cursor to the end, mode 1 from the start through the cursor, and mode 2
  // the whole screen plus a cursor home; other modes do nothing.
  if (mode == 0) {
    Erase(row_, col_, kCols);
    for (int r = row_ + 1; r <= kRows; ++r) Erase(r, 1, kCols);
  } else if (mode == 1) {
    for (int r = 1; r < row_; ++r) Erase(r, 1, kCols);
    Erase(row_, 1, col_);
  } else if (mode == 2) {
    for (int r = 1; r <= kRows; ++r) Erase(r, 1, kCols);
    MoveCursor(1, 1);
  }
}

void ScreenModel::EraseLine(int mode) {
  if (mode == 0) {
    Erase(row_, col_, kCols);
  } else if (mode == 1) {
    Erase(row_, 1, col_);
  } else if (mode == 2) {
    Erase(row_, 1, kCols);
  }
}

void ScreenModel::ClearRows(int first, int last) {
  for (int r = std::max(1, first); r <= std::min(kRows, last); ++r) Erase(r, 1, kCols);
}

void ScreenModel::MoveCursor(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void ScreenModel::SetScrollRegion(int top, int bottom) {
  if (top < 1 || bottom > kRows || top >= bottom) return;
  top_ = top;
  bottom_ = bottom;
}

// Writes cells directly, without moving the cursor or telling the observer. The sum is taken in
// long so that col + i cannot overflow, and cells off either side are clipped: "abcd" at column -2
// puts only 'd' in column 1.
void ScreenModel::PutCells(int row, int col, std::string_view text, int attribute) {
  if (row < 1 || row > kRows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    long c = static_cast<long>(col) + static_cast<long>(i);
    if (c > kCols) break;
    if (c < 1) continue;
    At(row, static_cast<int>(c)) =
        ScreenCell{static_cast<unsigned char>(text[i]), attribute & 0xFF};
  }
}

// A position off the screen reads as a default cell instead of indexing outside cells_.
ScreenCell ScreenModel::Cell(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return ScreenCell{};
  return cells_[(row - 1) * kCols + col - 1];
}

std::string ScreenModel::RowText(int row) const {
  std::string text;
  if (row < 1 || row > kRows) return text;
  text.reserve(kCols);
  for (int c = 1; c <= kCols; ++c) text.push_back(static_cast<char>(Cell(row, c).ch));
  return text;
}

// Each cell packs its character in the low byte and its attribute in the high byte: 'A' (0x41)
// with attribute 0x1F becomes 0x1F41.
std::array<uint16_t, ScreenModel::kCells> ScreenModel::Store() const {
  std::array<uint16_t, kCells> store{};
  for (int i = 0; i < kCells; ++i) {
    store[i] = static_cast<uint16_t>(cells_[i].ch | ((cells_[i].attribute & 0xFF) << 8));
  }
  return store;
}

}  // namespace kit
