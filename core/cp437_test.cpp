/*
 * Checks the PC character table: sample bytes against their glyphs, that converting all 256 bytes
 * yields 256 code points with no control points, and that each glyph maps back to its own byte.
 * DecodeUtf8 is a small local decoder that turns converted text back into code points for these
 * checks.
 */
#include "core/cp437.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>


namespace core {
namespace {

// Decodes UTF-8 strictly; an empty result means it was not valid.
std::vector<char32_t> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // Only one- to three-byte sequences are accepted; a four-byte lead or stray continuation byte
    // gives 99 and fails, so every tested glyph must be at most three bytes.
    std::size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 99;
    if (extra == 99 || i + extra >= s.size()) return {};
    // A two-byte lead keeps its low 5 bits, a three-byte lead its low 4.
    char32_t cp = extra == 0 ? b : b & (extra == 1 ? 0x1F : 0x0F);
    for (std::size_t k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return {};
      // Each continuation adds 6 bits: bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

TEST(Cp437, PcGlyphs) {
  struct Spot {
    unsigned char c;
    const char* utf8;
  };
  const Spot spots[] = {
      {0x00, " "}, {0x01, "☺"}, {0x0D, "♪"}, {0x18, "↑"},      {0x19, "↓"}, {0x1A, "→"},
      {0x1B, "←"}, {0x1F, "▼"}, {0x7F, "⌂"}, {0x80, "Ç"},      {0xB0, "░"}, {0xC9, "╔"},
      {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Spot& s : spots) {
    EXPECT_EQ(Cp437GlyphToUtf8(s.c), s.utf8) << int(s.c);
  }
}

TEST(Cp437, AsciiUnchangedAndEveryByteConverted) {
  EXPECT_EQ(Cp437ToUtf8("Hello, World! ~{}"), "Hello, World! ~{}");
  EXPECT_EQ(Cp437ToUtf8(std::string("\x18\xdb\r\n", 4)), "↑█♪◙");
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::vector<char32_t> decoded = DecodeUtf8(Cp437ToUtf8(all));
  ASSERT_EQ(decoded.size(), 256u);
  for (char32_t cp : decoded) {
    // Rejects C0 controls and DEL through the C1 range.
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
        << "control code point " << static_cast<uint32_t>(cp);
  }
}

// Every glyph names its byte and no other, so the table has no slips.
TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  // Byte 0 is skipped because it shares the blank glyph with the space, which maps back to ' '.
  for (int c = 1; c < 256; ++c) {
    std::vector<char32_t> cp = DecodeUtf8(Cp437GlyphToUtf8(static_cast<unsigned char>(c)));
    ASSERT_EQ(cp.size(), 1u) << c;
    EXPECT_EQ(Cp437FromCodePoint(cp[0]), static_cast<unsigned char>(c)) << c;
  }
  EXPECT_EQ(Cp437FromCodePoint(U' '), ' ');
  EXPECT_FALSE(Cp437FromCodePoint(U'\n'));
  EXPECT_FALSE(Cp437FromCodePoint(U'€'));
  EXPECT_FALSE(Cp437FromCodePoint(0x10FFFF));
}

}  // namespace
}  // namespace core
