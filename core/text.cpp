/*
 * Turns text into numbers and back, and changes the case and blanks of text, for the kit and the
 * drop files. A number is read by hand from the leading characters into a double, then rounded
 * half to even and clamped to the result type, so bad or huge text gives 0 or a limit and never
 * fails. Case changes touch only ASCII letters. Trimming and word splitting treat only the space
 * as a blank, though number reading also skips tabs. HasWord builds on Words and Upper.
 */
#include "core/text.h"

#include <cmath>
#include <limits>
#include <vector>

namespace core {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads digits until the first character that cannot continue the number, and takes no exponent. "
// -12.5x" gives -12.5, "1e3" gives 1, and "abc", "-" or "." give 0 because no digit was seen.
double LeadingValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    digits = true;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value += (text[i] - '0') * scale;
      scale /= 10;
      digits = true;
      ++i;
    }
  }
  if (!digits) return 0;
  return negative ? -value : value;
}

template <typename T>
T Clamped(double v) {
  // The type's limits are held as doubles so the comparisons stay in floating point. For int16_t,
  // 40000 becomes 32767, -40000 becomes -32768, 2.5 becomes 2 and 3.5 becomes 4.
  constexpr double lo = std::numeric_limits<T>::min();
  constexpr double hi = std::numeric_limits<T>::max();
  if (std::isnan(v)) return 0;
  if (v <= lo) return std::numeric_limits<T>::min();
  if (v >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(RoundHalfEven(v));
}

}  // namespace

int64_t RoundHalfEven(double value) {
  // Converting a double that lies outside int64_t's range is undefined behaviour, so values at or
  // beyond about ±9.2e18, just inside that range, are clamped first.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::nearbyint(value));  // default rounding mode: to even
}

int32_t TextToNumber(std::string_view text) { return Clamped<int32_t>(LeadingValue(text)); }

int16_t TextToInt16(std::string_view text) { return Clamped<int16_t>(LeadingValue(text)); }

std::string NumberText(int64_t n) {
  // 50 gives " 50", 0 gives " 0" and -5 gives "-5".
  return n < 0 ? std::to_string(n) : " " + std::to_string(n);
}

std::string TrimLeft(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && text[b] == ' ') ++b;
  return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && text[e - 1] == ' ') --e;
  return std::string(text.substr(0, e));
}

// Only spaces are stripped: tabs stay.
std::string Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Runs of spaces yield no empty words, and tabs stay inside a word. The views point into `text`,
// so it must outlive them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    size_t end = at;
    while (end < text.size() && text[end] != ' ') ++end;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The word is upper-cased once, and then each word of the text is upper-cased before it is
// compared.
bool HasWord(std::string_view text, std::string_view word) {
  const std::string upper_word = Upper(word);
  for (std::string_view w : Words(text))
    if (Upper(w) == upper_word) return true;
  return false;
}

}  // namespace core
