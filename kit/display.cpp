// Text output to the sysop's screen and to the caller: colours, positions,
// colour markers, line breaks, clearing.
#include <algorithm>
#include <charconv>
#include <string>

#include "core/key_path.h"
#include "core/text.h"
#include "kit/caller_line.h"
#include "kit/display.h"
#include "kit/door.h"
#include "kit/font8x8.h"
#include "kit/markers.h"
#include "kit/status.h"

namespace kit {

namespace {

// The escape byte that opens every ANSI sequence Show and EchoAt build.
constexpr char kEsc = 27;

// Clamps in 64 bits before narrowing, so a sum past 32767 stops at the bound instead of wrapping;
// callers pass bounds inside the int16_t range, so the cast keeps the value.
int16_t Clamp16(int64_t v, int lo, int hi) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, lo, hi));
}

}  // namespace

// Forwards to the overload that takes the session's AnsiGraphics flag in place of the Door.
std::string ColourPrefix(const Door& d, int fg, int bg) {
  return ColourPrefix(d.s.AnsiGraphics, fg, bg);
}

// Renders with markers on and bright white on black as the base colours, then keeps only the plain
// text and drops the coloured bytes.
std::string PlainWithoutMarkers(const Door& d, std::string_view text) {
  return RenderText(text, {.colour = d.s.AnsiGraphics, .fg = kBrightWhite, .bg = kBlack,
                           .markers = true})
      .plain;
}

namespace {

// What ShowText sends, built in place: nearly always short enough for the
// stack.
class Outgoing {
 public:
  // Pieces go into the 120-byte array until one would overflow it. From then on long_ takes
  // everything, starting with the bytes already gathered, and the array is not used again. That is
  // why View can choose between the two by long_.empty().
  void Add(std::string_view piece) {
    if (long_.empty() && size_ + piece.size() <= sizeof short_) {
      piece.copy(short_ + size_, piece.size());
      size_ += piece.size();
      return;
    }
    if (long_.empty()) long_.assign(short_, size_);
    long_ += piece;
  }
  // The fast path writes one byte while the array has room; otherwise the string_view overload
  // does the move to long_, so that happens in one place.
  void Add(char c) {
    if (long_.empty() && size_ < sizeof short_)
      short_[size_++] = c;
    else
      Add(std::string_view(&c, 1));
  }
  // 12 bytes hold any 32-bit int with its sign (-2147483648 is 11 characters), so to_chars fits
  // and its ptr marks the end of the digits.
  void AddNumber(int n) {
    char digits[12];
    Add(std::string_view(digits, std::to_chars(digits, digits + sizeof digits, n).ptr));
  }
  std::string_view View() const {
    return long_.empty() ? std::string_view(short_, size_) : std::string_view(long_);
  }

 private:
  char short_[120];
  size_t size_ = 0;
  std::string long_;
};

// ShowText once the case is settled. Text without colour markers or blinking
// goes out as it is, behind its colour code, with no copy of it made first:
// an echoed key takes this way.
void Show(Door& d, std::string_view text, const TextOptions& o) {
  Session& s = d.s;
  // A row or column of 0 means the cursor stays. The 16-bit clamp here only keeps the narrowing in
  // range; the screen bounds come after rendering.
  if (o.row != 0) s.CursorRow = Clamp16(o.row, -32768, 32767);
  if (o.col != 0) s.CursorCol = Clamp16(o.col, -32768, 32767);

  Rendered rendered;
  // Without markers or blink the text needs no rendering and goes out as given, and rendered stays
  // empty.
  const bool plainText = o.codes == 0 && o.blink == 0;
  if (!plainText)
    rendered = RenderText(text, {.colour = s.AnsiGraphics, .fg = o.fg, .bg = o.bg,
                                 .blink = o.blink != 0, .markers = o.codes != 0});
  // plain is what the caller reads. Centring and the cursor advance use its length, so markers
  // take up no columns.
  const std::string_view plain = plainText ? text : std::string_view(rendered.plain);

  // Row 1..23, column 1..80: a requested row of 99 ends at 23.
  s.CursorRow = Clamp16(s.CursorRow, 1, 23);
  s.CursorCol = Clamp16(s.CursorCol, 1, 80);
  // spare = 80 - length, and the text starts at spare / 2, or at 1 when spare is 0 or 1. For
  // example, 10 characters give spare 70 and column 35. Text longer than 80 keeps its column.
  if (o.centre == 1 && plain.size() <= 80) {
    const int spare = 80 - static_cast<int>(plain.size());
    s.CursorCol = static_cast<int16_t>(spare > 1 ? spare / 2 : 1);
  }

  Outgoing out;
  // ANSI output is ESC[row;colf, then the text, then ESC[0m. The text is plain without colour
  // graphics, the colour code plus the raw text on the plain path, or the rendered bytes
  // otherwise. A non-ANSI caller gets the letters only, with no position.
  if (s.AnsiDetected) {
    out.Add(kEsc);
    out.Add('[');
    out.AddNumber(s.CursorRow);
    out.Add(';');
    out.AddNumber(s.CursorCol);
    out.Add('f');
    if (!s.AnsiGraphics) {
      out.Add(plain);
    } else if (plainText) {
      out.Add(ColourCode(true, o.fg, o.bg));
      out.Add(text);
    } else {
      out.Add(rendered.coloured);
    }
    out.Add(kEsc);
    out.Add("[0m");
  } else {
    out.Add(plain);
  }
  // The console cursor is placed before the write, so the sysop sees the text at the caller's
  // position.
  if (s.ScreenDisplay) {
    d.console.MoveCursor(s.CursorRow, s.CursorCol);
    d.console.Write(out.View());
  }
  if (!s.LocalMode) {
    // The bell is added after the console write, so only the caller gets it, after ESC[0m or, for
    // a plain caller, after the letters ("Hello\a").
    if (o.beep != 0) out.Add('\a');
    SendToCaller(d, out.View());
  }
  // The column advances by the plain length and is held at 80, so column 60 plus 30 characters
  // gives 80.
  s.CursorCol = Clamp16(static_cast<int64_t>(s.CursorCol) + static_cast<int64_t>(plain.size()), 1, 80);
  if (o.newline != 0) NewLines(d, 1);
  d.console.SetColour(kBrightWhite, kBlack);
}

}  // namespace

namespace {

// The echo of `c` typed with the cursor at row, col, written at p; returns
// its end. `at`: where the character stands, from `from`.
ZOLT_KEY_PATH char* EchoAt(const Session& s, int row, int col, char c, int fg, int bg, char* p,
                           char* end, const char* from, size_t* at) {
  // This builds the bytes Show sends for a one-character unmarked text: the position, the colour
  // when graphics are on, the character and the reset.
  if (s.AnsiDetected) {
    *p++ = kEsc;
    *p++ = '[';
    // Clamped as Show clamps the cursor, so the echo lands where Show would have put it.
    p = std::to_chars(p, end, std::clamp<int>(row, 1, 23)).ptr;
    *p++ = ';';
    p = std::to_chars(p, end, std::clamp<int>(col, 1, 80)).ptr;
    *p++ = 'f';
    if (s.AnsiGraphics) {
      const std::string_view colour = ColourCode(true, fg, bg);
      p = std::copy(colour.begin(), colour.end(), p);
    }
  }
  // Records the character's offset from `from` before writing it; TypedCharEchoes keeps it per
  // key.
  if (at != nullptr) *at = static_cast<size_t>(p - from);
  *p++ = c;
  if (s.AnsiDetected) {
    *p++ = kEsc;
    *p++ = '[';
    *p++ = '0';
    *p++ = 'm';
  }
  return p;
}

// The column TypedCharShown leaves after a key typed at `col`.
int ColumnAfterKey(int col) { return std::min(std::clamp(col, 1, 80) + 1, 80); }

}  // namespace

// Only buf is written; the session cursor is unchanged, so TypedCharShown must follow once the
// echo is out.
ZOLT_KEY_PATH std::string_view TypedCharEcho(const Door& d, char c, int fg, int bg,
                                            EchoBuffer& buf) {
  const char* const end = EchoAt(d.s, d.s.CursorRow, d.s.CursorCol, c, fg, bg, buf.data(),
                                 buf.data() + buf.size(), buf.data(), nullptr);
  return std::string_view(buf.data(), static_cast<size_t>(end - buf.data()));
}

ZOLT_KEY_PATH void TypedCharEchoes(const Door& d, int count, int fg, int bg, RunEchoes& buf,
                                   line::Port::Reflex& reflex) {
  // Held to 0..kMost, since RunEchoes has room for kMost echo buffers.
  count = std::clamp(count, 0, line::Port::Reflex::kMost);
  reflex.text = buf.data();
  reflex.count = count;
  char* p = buf.data();
  int col = d.s.CursorCol;
  // Each key's echo is a space placed where the keys before it left the cursor. The column
  // advances through ColumnAfterKey and stays at 80 at the row's end, so keys typed from column 79
  // echo at 79, 80, 80.
  for (int i = 0; i < count; ++i) {
    size_t at = 0;
    // Each echo is given one EchoBuffer's room as its limit.
    p = EchoAt(d.s, d.s.CursorRow, col, ' ', fg, bg, p, p + sizeof(EchoBuffer), buf.data(), &at);
    // Both offsets count from the start of buf: end is where this key's echo stops, and at is
    // where its character sits.
    reflex.key[i] = {.end = static_cast<uint16_t>(p - buf.data()), .at = static_cast<uint16_t>(at)};
    col = ColumnAfterKey(col);
  }
}

ZOLT_KEY_PATH void TypedCharShown(Door& d) {
  Session& s = d.s;
  s.CursorRow = Clamp16(s.CursorRow, 1, 23);
  // These are the cursor changes Show makes for one character: the row is kept in 1..23 and the
  // column moves one right, capped at 80.
  s.CursorCol = static_cast<int16_t>(ColumnAfterKey(s.CursorCol));
}

ZOLT_KEY_PATH void ShowTypedChar(Door& d, char c, int fg, int bg) {
  // What Show sends for it, made without its general machinery.
  if (!d.s.LocalMode && d.port.IsOpen()) {
    EchoBuffer buf;
    d.port.SendString(TypedCharEcho(d, c, fg, bg, buf));
  }
  TypedCharShown(d);
}

void ShowText(Door& d, std::string& text, const TextOptions& o) {
  // 1 gives upper case and -1 lower case, written back into the caller's string; any other value
  // leaves the text as it is.
  if (o.caseMode == 1) text = core::Upper(text);
  if (o.caseMode == -1) text = core::Lower(text);
  Show(d, text, o);
}

void ShowText(Door& d, std::string_view text, const TextOptions& o) {
  // A copy is made only when the case must change, and the lvalue overload then works on that
  // copy.
  if (o.caseMode == 0) {
    Show(d, text, o);
    return;
  }
  std::string copy(text);
  ShowText(d, copy, o);
}

void NewLines(Door& d, int count) {
  // A count below 1 sends nothing and leaves the column alone.
  if (count < 1) return;
  Session& s = d.s;
  for (int i = 0; i < count; ++i) {
    if (!s.LocalMode) SendToCaller(d, s.CrLf);
    if (s.ScreenDisplay) d.console.NewLine();
    s.CursorRow = Clamp16(static_cast<int64_t>(s.CursorRow) + 1, -32768, 32767);
    // Past row 23 the caller gets a second CrLf and the row stays at 23, so one line break at row
    // 23 sends "\r\n\r\n". The console still gets one NewLine.
    if (s.CursorRow > 23) {
      if (!s.LocalMode) SendToCaller(d, s.CrLf);
      s.CursorRow = 23;
    }
  }
  s.CursorCol = 1;
}

int ClearScreen(Door& d, int colour) {
  Session& s = d.s;
  s.CursorRow = 1;
  s.CursorCol = 1;
  // Colours 32 and up become 0; otherwise 24, 16 or 8 is taken off. For example, 12 gives 4, 27
  // gives 3 and 40 gives 0.
  if (colour >= 32) colour = 0;
  else if (colour >= 24) colour -= 24;
  else if (colour >= 16) colour -= 16;
  else if (colour >= 8) colour -= 8;
  const std::string clear = ColourPrefix(d, kBrightWhite, colour) + std::string(1, kEsc) + "[2J";
  // An ANSI caller gets the colour prefix and ESC[2J; any other caller gets a form feed.
  if (!s.LocalMode) SendToCaller(d, s.AnsiDetected ? clear : std::string(1, '\f'));
  if (s.ScreenDisplay) {
    d.console.MoveCursor(1, 1);
    // The clear string homes the cursor itself; the line end the PC wrote
    // after it only moved a cursor that is placed anew before every write.
    if (s.AnsiDetected)
      d.console.Write(clear);
    else
      d.console.ClearRows(1, 23);
    StatusLines(d);
  }
  return colour;
}

void ClearToEol(Door& d, int row, int col, int bg) {
  // Out-of-range positions are dropped: nothing is drawn or sent.
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  const std::string erase = ColourPrefix(d, kBrightWhite, bg) + std::string(1, kEsc) + "[0K";
  if (d.s.ScreenDisplay) {
    d.console.MoveCursor(row, col);
    d.console.Write(erase);
  }
  if (!d.s.LocalMode) {
    // This empty text only moves the caller's cursor, and the session's, to row, col before the
    // erase.
    ShowText(d, std::string_view(), {.row = row, .col = col});
    SendToCaller(d, erase);
  }
  // This re-places both screens at the session cursor. After a remote erase that cursor is row,
  // col.
  ShowText(d, std::string_view(), {.row = d.s.CursorRow, .col = d.s.CursorCol});
  d.console.MoveCursor(d.s.CursorRow, d.s.CursorCol);
}

void BigText(Door& d, std::string_view text, std::string_view fill, int row, int col,
             int attribute) {
  // Only fill's first byte is used; an empty fill gives byte 219.
  const std::string cell(1, fill.empty() ? static_cast<char>(219) : fill[0]);
  for (size_t i = 0; i < text.size(); ++i) {
    // Each glyph is 8 row bytes with the leftmost column in the top bit. A set bit fills the cell
    // at row + r, col + i*8 + b, and clear bits leave the screen as it was.
    const uint8_t* glyph = FontGlyph(static_cast<unsigned char>(text[i]));
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b)
        if (glyph[r] & (0x80 >> b))
          d.console.PutCells(row + r, col + static_cast<int>(i) * 8 + b, cell, attribute);
  }
}

}  // namespace kit
