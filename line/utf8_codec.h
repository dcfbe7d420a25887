// The PC character set on a caller's terminal that speaks UTF-8.
//
// Output: the door's text is CP437 bytes with ANSI sequences; bytes below 128
// (control codes, escape sequences, ASCII) go as they are, the others as the
// character the PC shows for them, so one byte still takes one column.
// Input: what the caller types comes back as CP437 bytes. A character the PC
// cannot show is dropped, and so is anything that is not proper UTF-8
// (overlong forms, surrogates, code points past U+10FFFF, stray or missing
// continuation bytes): decoding picks up again at the next byte that can
// start a character. A character split between two reads decodes whole.
#pragma once

#include <string>
#include <string_view>

namespace line {

// Unlike core::Cp437ToUtf8 (the local screen), control codes stay controls.
std::string Cp437ToUtf8(std::string_view cp437);

class Utf8Decoder {
 public:
  // Appends to `cp437` the characters completed by these bytes.
  void Decode(std::string_view utf8, std::string& cp437);
  // Forgets a character begun but not finished.
  void Reset() { needed_ = 0; }
  // True between characters: an ASCII byte now is that character.
  bool Idle() const { return needed_ == 0; }

 private:
  void Emit(char32_t code_point, std::string& cp437);

  char32_t code_point_ = 0;
  int needed_ = 0;                // continuation bytes still to come
  unsigned char lowest_ = 0x80;   // range allowed for the next one, which
  unsigned char highest_ = 0xBF;  // keeps out overlong forms and surrogates
};

}  // namespace line
