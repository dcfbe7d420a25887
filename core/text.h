// Text rules shared by the kit, the drop files and the game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The decimal number at the start of the text (after leading blanks, with an
// optional sign and fraction), rounded to the nearest integer with halves
// going to the even neighbour; 0 when the text does not start with a number.
// Values outside the result's range are clamped to it.
int32_t TextToNumber(std::string_view text);
int16_t TextToInt16(std::string_view text);

// A number as the game and the kit show it: one leading blank when it is not
// negative, "-" otherwise (50 becomes " 50").
std::string NumberText(int64_t n);

std::string Trim(std::string_view text);       // blanks on both sides
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Upper(std::string_view text);      // ASCII letters only, as the PC did
std::string Lower(std::string_view text);

// The blank-separated words of the text.
std::vector<std::string_view> Words(std::string_view text);
// True when `word` stands in the text as a word of its own (between blanks or
// the ends), in either case: "CFG LOCAL" has LOCAL, "/usr/local/cfg" has not.
bool HasWord(std::string_view text, std::string_view word);

// Rounds half to even, as the PC's number conversion did.
int64_t RoundHalfEven(double value);

}  // namespace core
