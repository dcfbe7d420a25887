/*
 * Wraps libvterm as a screen that tests can read. The constructor creates the terminal, selects
 * UTF-8 or byte-per-character input and resets the screen. Feed passes bytes to the parser, and
 * every reader queries cells from the screen object. Public coordinates are 1-based and converted
 * to libvterm's 0-based positions. Colours are mapped from ANSI order to PC order.
 */
#include "tests/support/vterm_screen.h"

#include <vterm.h>

namespace testing_support {

namespace {
// ANSI colour numbers to PC colour numbers.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

VtScreen::VtScreen(int rows, int cols, bool utf8) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::Feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

// rows_ and cols_ follow the new size, so Row and Text read the whole resized screen.
void VtScreen::Resize(int rows, int cols) {
  vterm_set_size(vt_, rows, cols);
  rows_ = rows;
  cols_ = cols;
}

std::string VtScreen::Row(int r) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell;
    // r is 1-based, but c already runs from 0 as libvterm's column.
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell);
    const uint32_t ch = cell.chars[0];
    // Empty cells show as spaces, and characters above 255 become '?'.
    out += ch == 0 ? ' ' : (ch < 256 ? static_cast<char>(ch) : '?');
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

char32_t VtScreen::Char(int r, int c) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
  return cell.chars[0];
}

std::string VtScreen::Text() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) out += Row(r) + "\n";
  while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
  return out;
}

int VtScreen::Foreground(int r, int c) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
  int colour = 7;
  // Default and non-indexed colours read as light grey 7, and indexes of 8 and up pass through
  // unchanged; ANSI 1 maps to PC 4.
  if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.fg))
    colour = cell.fg.indexed.idx < 8 ? kAnsiToPc[cell.fg.indexed.idx] : cell.fg.indexed.idx;
  // Bold brightens only the 8 base colours: 4 in bold gives 12.
  if (cell.attrs.bold && colour < 8) colour += 8;
  return colour;
}

int VtScreen::Background(int r, int c) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
  // Default and non-indexed backgrounds read as black, and bold never brightens a background.
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || !VTERM_COLOR_IS_INDEXED(&cell.bg)) return 0;
  return cell.bg.indexed.idx < 8 ? kAnsiToPc[cell.bg.indexed.idx] : cell.bg.indexed.idx;
}

bool VtScreen::Blinking(int r, int c) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
  return cell.attrs.blink != 0;
}

int VtScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  // libvterm's 0-based cursor becomes 1-based, matching Row and Char.
  return pos.row + 1;
}

int VtScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace testing_support
