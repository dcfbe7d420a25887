// CP437 to UTF-8 for the caller's screen and UTF-8 back to CP437 for what
// the caller types, including input that is not proper UTF-8.
#include "line/utf8_codec.h"

#include <locale.h>
#include <wchar.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace line {
namespace {

// A fresh decoder for each call, so a character left unfinished at the end of the input is simply
// never emitted.
std::string Decoded(std::string_view utf8) {
  Utf8Decoder decoder;
  std::string out;
  decoder.Decode(utf8, out);
  return out;
}

// Both ends are included: Range(0, 255) gives 256 bytes, and values above 127 wrap to negative
// chars but keep their bit pattern.
std::string Range(int from, int to) {
  std::string bytes;
  for (int i = from; i <= to; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// Every byte below 128, escape sequences included, must come out unchanged.
TEST(Utf8Output, ControlsAndAnsiPassAsTheyAre) {
  const std::string low = Range(0, 127);
  EXPECT_EQ(Cp437ToUtf8(low), low);
  EXPECT_EQ(Cp437ToUtf8("\x1b[1;33mHi\r\n"), "\x1b[1;33mHi\r\n");
}

TEST(Utf8Output, PcCharacters) {
  struct Spot {
    const char* cp437;
    const char* utf8;
  };
  for (const Spot& s : std::vector<Spot>{
           {"\xc9\xcd\xbb", "╔═╗"},
           {"\xb3\xba\xc4\xc5", "│║─┼"},
           {"\xb0\xb1\xb2\xdb\xdc\xdf", "░▒▓█▄▀"},
           {"\x82\x81\x8e\xa4", "éüÄñ"},
           {"\xe1\xe3\xf8\xfb", "ßπ°√"},
           {"\xff", "\u00a0"},
       }) {
    EXPECT_EQ(Cp437ToUtf8(s.cp437), s.utf8) << s.cp437;
  }
}

// Each upper byte must become exactly one code point of width 1 under C.UTF-8, so one byte still
// takes one column; the locale is switched for this thread only and put back afterwards.
TEST(Utf8Output, EveryUpperByteIsOneNarrowCharacter) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  locale_t was = uselocale(utf8);
  for (int c = 128; c < 256; ++c) {
    const std::string out = Cp437ToUtf8(std::string(1, static_cast<char>(c)));
    wchar_t wide[4] = {};
    mbstate_t state{};
    const char* from = out.c_str();
    // mbsrtowcs returns how many wide characters it converted; 1 means the output is a single code
    // point.
    ASSERT_EQ(mbsrtowcs(wide, &from, 4, &state), 1u) << "byte " << c;
    EXPECT_EQ(wcwidth(wide[0]), 1) << "byte " << c;
  }
  uselocale(was);
  freelocale(utf8);
}

// This holds because bytes below 128 go out as ASCII, and each upper byte's glyph is an upper-half
// PC character that Emit maps back.
TEST(Utf8Input, RoundTripOfEveryByte) {
  // What the door shows, typed back (or pasted), is what the door sent.
  const std::string all = Range(0, 255);
  EXPECT_EQ(Decoded(Cp437ToUtf8(all)), all);
}

// The name becomes the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct Case {
  const char* name;
  std::string utf8;
  std::string cp437;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class Utf8InputCases : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8InputCases, Decodes) {
  EXPECT_EQ(Decoded(GetParam().utf8), GetParam().cp437);
}

// In the CutShortBy cases, the byte that breaks a character is decoded afresh: "\xe2\x95\xc3\xa9"
// drops the first two bytes, then decodes é as 0x82.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8InputCases,
    ::testing::Values(
        Case{"Ascii", "Hello\r\x1b[A\x7f", "Hello\r\x1b[A\x7f"},
        Case{"Nul", std::string("a\0b", 3), std::string("a\0b", 3)},
        Case{"Letters", "é ß Ñ", "\x82 \xe1 \xa5"},
        Case{"Boxes", "╔═╗█", "\xc9\xcd\xbb\xdb"},
        Case{"NoBreakSpace", "\u00a0", "\xff"},
        Case{"NoPcForm", "a€b😀c✓d", "abcd"},
        Case{"C1Control", "a\u0085b", "ab"},
        Case{"ByteOrderMark", "\ufeffok", "ok"},
        // Glyphs the PC shows for control codes are not keys.
        Case{"ControlGlyphsDropped", "♪☺◘○⌂x", "x"},
        Case{"PlainEquivalents", "‘it’s’ “q” a–b—c", "'it's' \"q\" a-b-c"},
        Case{"OverlongTwoBytes", "\xc0\xaf" "a\xc1\xbf" "b", "ab"},
        // Overlong forms of é, which has a PC form of its own.
        Case{"OverlongThreeBytes", "\xe0\x83\xa9" "a\xe0\x9f\xbf" "b", "ab"},
        Case{"OverlongFourBytes", "\xf0\x80\x83\xa9" "a\xf0\x8f\xbf\xbf" "b", "ab"},
        Case{"Surrogates", "\xed\xa0\x80" "a\xed\xbf\xbf" "b", "ab"},
        Case{"PastUnicode", "\xf4\x90\x80\x80" "a\xf5\x80\x80\x80" "b\xff" "c", "abc"},
        Case{"StrayContinuations", "\x80\xbf" "a\x80", "a"},
        Case{"CutShortByAscii", "\xc3" "A\xa9\xe2\x95" "B\x94", "AB"},
        Case{"CutShortByLead", "\xe2\x95\xc3\xa9", "\x82"},
        Case{"CutShortByLeadOfFour", "\xf0\x9f\xe2\x95\x94", "\xc9"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Every cut point is tried, including 0 and the full length, and then one byte per call; the
// decoder's state must carry each half character across calls.
TEST(Utf8Input, CharactersSplitBetweenReads) {
  const std::string utf8 = "aé╔😀█z";
  const std::string expected = "a\x82\xc9\xdbz";
  for (std::size_t cut = 0; cut <= utf8.size(); ++cut) {
    Utf8Decoder decoder;
    std::string out;
    decoder.Decode(utf8.substr(0, cut), out);
    decoder.Decode(utf8.substr(cut), out);
    EXPECT_EQ(out, expected) << "cut at " << cut;
  }
  Utf8Decoder decoder;
  std::string out;
  for (char c : utf8) decoder.Decode(std::string_view(&c, 1), out);
  EXPECT_EQ(out, expected);
}

// After Reset, 0xA9 has no lead byte before it, so it is dropped as a stray continuation.
TEST(Utf8Input, ResetForgetsHalfACharacter) {
  Utf8Decoder decoder;
  std::string out;
  decoder.Decode("\xc3", out);
  decoder.Reset();
  decoder.Decode("\xa9x", out);
  EXPECT_EQ(out, "x");
}

}  // namespace
}  // namespace line
