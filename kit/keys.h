// Turning what a terminal keyboard sends into the PC keys the door expects:
// one character for ordinary keys, character 0 and the scan code for
// function, cursor and Alt keys.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// Scan codes of the extended keys a terminal can send.
namespace scan {
inline constexpr int kF1 = 59;  // F2-F10 follow: 60-68
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;
inline constexpr int kShiftTab = 15;
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
inline constexpr int kAltX = 45;
inline constexpr int kAltN = 49;
}  // namespace scan

// The key string of an extended key.
std::string ExtendedKey(int scan_code);

// The PC scan code of Alt with a letter or digit; 0 for other characters.
int AltScanCode(char c);

// The door's key code: the first two characters (missing ones as 0) read as a
// little-endian number, so a one-character key gives its character code and
// an extended key its scan code times 256. 0 for an empty key.
int KeyCodeOf(const std::string& key);

class KeyDecoder {
 public:
  // Bytes as one read from the keyboard gave them. An ESC left alone at the
  // end is the ESC key; an unfinished longer sequence waits for the next read.
  void Feed(std::string_view bytes);
  std::optional<std::string> Next();
  bool HasKey() const { return !keys_.empty(); }

 private:
  enum class State { kGround, kEscape, kCsi, kConsoleFunction, kSs3, kUtf8, kDiscard };
  // Longer escape sequences than this are garbage: the rest of one is
  // skipped up to its final byte without being kept.
  static constexpr std::size_t kMaxSequence = 16;

  void TakeByte(unsigned char b);
  void TakePlain(unsigned char b);
  void TakeUtf8(unsigned char b);
  void FinishCsi(unsigned char final_byte);
  void FinishSs3(unsigned char final_byte);
  // Drops the unfinished sequence; the byte that broke it is then taken anew.
  void Abandon(unsigned char b);
  void Emit(std::string key);
  void EmitExtended(int scan_code) { Emit(ExtendedKey(scan_code)); }

  State state_ = State::kGround;
  std::string pending_;
  std::size_t utf8_needed_ = 0;
  bool last_was_cr_ = false;
  std::deque<std::string> keys_;
};

}  // namespace kit
