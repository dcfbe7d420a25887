/*
 * Turns the raw bytes a caller's terminal sends into keys: plain characters, Enter, Backspace, and
 * PC-style extended keys made of a zero byte and a scan code. KeyDecoder is a byte-at-a-time state
 * machine: Feed pushes each byte through TakeByte, which hands plain bytes to TakePlain and UTF-8
 * to TakeUtf8, and collects escape sequences in pending_ until FinishCsi or FinishSs3 maps the
 * final byte. Decoded keys queue in keys_, and Next hands them out first in, first out. An ESC
 * still pending when a Feed call ends is emitted then as the Escape key.
 */
#include "kit/keys.h"

#include <algorithm>

#include "core/cp437.h"

namespace kit {
namespace {

// Starts every escape sequence, and is also a key of its own.
constexpr unsigned char kEsc = 0x1B;

// Alt-A .. Alt-Z on the PC keyboard.
constexpr int kAltLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The scan code for a cursor or function key named by the final byte of
// CSI or SS3, or 0.
int FinalByteScan(unsigned char final_byte) {
  // The four F keys are reached as offsets from kF1, as TildeScan also does.
  switch (final_byte) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
      return scan::kF1;
    case 'Q':
      return scan::kF1 + 1;
    case 'R':
      return scan::kF1 + 2;
    case 'S':
      return scan::kF1 + 3;
    default:
      return 0;
  }
}

// The scan code for CSI n ~, or 0.
int TildeScan(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kInsert;
    case 3:
      return scan::kDelete;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPageUp;
    case 6:
      return scan::kPageDown;
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      break;
  }
  // For example, CSI 11~ gives kF1 and 15~ gives kF1+4, while 17~ gives kF1+5 through 21~ at
  // kF1+9; 16 and 22 fall through to 0.
  if (n >= 11 && n <= 15) return scan::kF1 + (n - 11);
  if (n >= 17 && n <= 21) return scan::kF1 + 5 + (n - 17);
  return 0;
}

}  // namespace

// A typed zero byte is dropped in TakePlain, so only this builder produces the zero-led form.
std::string ExtendedKey(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

int AltScanCode(char c) {
  // The table is indexed by the letter's offset from 'a', so both cases give the same scan code.
  if (c >= 'a' && c <= 'z') return kAltLetterScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kAltLetterScan[c - 'A'];
  // Alt-1 to Alt-9 give 120 to 128, and Alt-0 gives 129.
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return 0;
}

// The first byte goes low and the second high, with missing bytes counted as zero: "a" gives 97,
// an extended key gives its scan code times 256, and an empty key gives 0.
int KeyCodeOf(const std::string& key) {
  int low = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
  int high = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  return low + high * 256;
}

void KeyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes) TakeByte(static_cast<unsigned char>(c));
  // A terminal sends CR LF for one Enter in one go; a later LF is a key.
  last_was_cr_ = false;
  // The ESC is final here only in the kEscape state; a sequence already past its '[' or 'O' keeps
  // its state into the next Feed call.
  if (state_ == State::kEscape) {
    state_ = State::kGround;
    pending_.clear();
    Emit(std::string(1, static_cast<char>(kEsc)));
  }
}

// Returns nullopt when no decoded key is waiting.
std::optional<std::string> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::Emit(std::string key) {
  // Any later key clears the flag, so an LF folds into Enter only when it comes straight after a
  // CR.
  last_was_cr_ = false;
  keys_.push_back(std::move(key));
}

// The broken sequence is thrown away, and the byte that broke it is read again from the ground
// state, so an ESC that starts a new sequence is not lost.
void KeyDecoder::Abandon(unsigned char b) {
  state_ = State::kGround;
  pending_.clear();
  TakeByte(b);
}

void KeyDecoder::TakeByte(unsigned char b) {
  switch (state_) {
    case State::kGround:
      if (b == kEsc) {
        state_ = State::kEscape;
        pending_.assign(1, static_cast<char>(b));
      } else if (b >= 0xC2 && b <= 0xF4) {
        state_ = State::kUtf8;
        pending_.assign(1, static_cast<char>(b));
        utf8_needed_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      } else {
        TakePlain(b);
      }
      return;

    case State::kEscape:
      if (b == '[') {
        state_ = State::kCsi;
        pending_.push_back(static_cast<char>(b));
      } else if (b == 'O') {
        state_ = State::kSs3;
        pending_.push_back(static_cast<char>(b));
      } else if (b == kEsc) {
        // ESC pressed twice: the first one is a key of its own.
        Emit(std::string(1, static_cast<char>(kEsc)));
      } else if (int alt = AltScanCode(static_cast<char>(b)); alt != 0) {
        state_ = State::kGround;
        pending_.clear();
        EmitExtended(alt);
      } else if (b >= 0x20 && b <= 0x7E) {
        // Alt with a key the PC has no scan code for.
        state_ = State::kGround;
        pending_.clear();
      } else {
        // ESC followed by a control byte is the Escape key, and then that byte is read on its own.
        state_ = State::kGround;
        pending_.clear();
        Emit(std::string(1, static_cast<char>(kEsc)));
        TakeByte(b);
      }
      return;

    case State::kCsi:
      if (b == kEsc || b < 0x20 || b > 0x7E) return Abandon(b);
      pending_.push_back(static_cast<char>(b));
      // An over-long sequence is dropped. If the byte that overflowed it was a final byte, the
      // sequence is over; otherwise kDiscard skips the rest up to its final byte.
      if (pending_.size() > kMaxSequence) {
        state_ = b >= 0x40 ? State::kGround : State::kDiscard;
        pending_.clear();
      } else if (b == '[' && pending_.size() == 3) {
        state_ = State::kConsoleFunction;
      } else if (b >= 0x40 && b <= 0x7E) {
        FinishCsi(b);
      }
      return;

    case State::kConsoleFunction:
      // The Linux console's F1-F5: ESC [ [ A .. E.
      if (b == kEsc || b < 0x20 || b > 0x7E) return Abandon(b);
      state_ = State::kGround;
      pending_.clear();
      // Other final bytes are dropped silently.
      if (b >= 'A' && b <= 'E') EmitExtended(scan::kF1 + (b - 'A'));
      return;

    case State::kSs3:
      if (b == kEsc || b < 0x20 || b > 0x7E) return Abandon(b);
      pending_.push_back(static_cast<char>(b));
      if (pending_.size() > kMaxSequence) {
        state_ = b >= 0x40 ? State::kGround : State::kDiscard;
        pending_.clear();
      } else if (b >= 0x40 && b <= 0x7E) {
        FinishSs3(b);
      }
      return;

    case State::kDiscard:
      if (b == kEsc || b < 0x20 || b > 0x7E) return Abandon(b);
      if (b >= 0x40) state_ = State::kGround;
      return;

    case State::kUtf8:
      TakeUtf8(b);
      return;
  }
}

void KeyDecoder::TakePlain(unsigned char b) {
  switch (b) {
    case 0x00:  // Ctrl-@ would look like the start of an extended key.
      return;
    case 0x0A:
      // Enter arrives as CR, LF or CR LF, always one key.
      if (!last_was_cr_) Emit("\r");
      last_was_cr_ = false;
      return;
    case 0x0D:
      Emit("\r");
      last_was_cr_ = true;
      return;
    case 0x7F:  // Most terminals send DEL for the Backspace key.
    case 0x08:
      Emit("\b");
      return;
    default:
      Emit(std::string(1, static_cast<char>(b)));
  }
}

void KeyDecoder::TakeUtf8(unsigned char b) {
  if ((b & 0xC0) != 0x80) {
    // Not UTF-8 after all (a terminal in an 8-bit character set): the bytes
    // are typed characters of their own.
    std::string bytes = pending_;
    state_ = State::kGround;
    pending_.clear();
    for (char c : bytes) TakePlain(static_cast<unsigned char>(c));
    TakeByte(b);
    return;
  }
  pending_.push_back(static_cast<char>(b));
  // The code point is built only once the lead byte and all its continuation bytes are in.
  if (pending_.size() < utf8_needed_ + 1) return;
  auto lead = static_cast<unsigned char>(pending_[0]);
  // The mask keeps the lead byte's payload bits. For example, C3 A9 gives 0x03, then (0x03 << 6) |
  // 0x29 = 0xE9.
  char32_t cp = lead & (utf8_needed_ == 1 ? 0x1F : utf8_needed_ == 2 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < pending_.size(); ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(pending_[i]) & 0x3F);
  }
  state_ = State::kGround;
  pending_.clear();
  // Characters the PC cannot show are not typed at all.
  if (auto c = core::Cp437FromCodePoint(cp); c && *c >= 0x80) {
    Emit(std::string(1, static_cast<char>(*c)));
  }
}

void KeyDecoder::FinishCsi(unsigned char final_byte) {
  // pending_ holds ESC, '[', the parameters and the final byte; the substring keeps only the
  // parameters.
  std::string params = pending_.substr(2, pending_.size() - 3);
  state_ = State::kGround;
  pending_.clear();
  // Private-parameter sequences, such as mouse or terminal reports, give no key.
  if (params.find_first_of("<=>?") != std::string::npos) return;
  for (char c : params) {
    if (!(c >= '0' && c <= '9') && c != ';') return;
  }
  if (final_byte == '~') {
    int n = 0;
    for (char c : params) {
      if (c == ';') break;
      // The cap at 1000 keeps a long run of digits from overflowing. Only the first parameter
      // counts, so CSI 3;5~ still gives Delete.
      n = std::min(1000, n * 10 + (c - '0'));
    }
    if (int code = TildeScan(n); code != 0) EmitExtended(code);
    return;
  }
  if (final_byte == 'Z') {
    EmitExtended(scan::kShiftTab);
    return;
  }
  // Parameters are ignored here as well, so CSI 1;5A still gives Up.
  if (int code = FinalByteScan(final_byte); code != 0) EmitExtended(code);
}

void KeyDecoder::FinishSs3(unsigned char final_byte) {
  std::string params = pending_.substr(2, pending_.size() - 3);
  state_ = State::kGround;
  pending_.clear();
  for (char c : params) {
    if (!(c >= '0' && c <= '9') && c != ';') return;
  }
  if (int code = FinalByteScan(final_byte); code != 0) EmitExtended(code);
}

}  // namespace kit
