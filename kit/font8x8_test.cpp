/*
 * Checks FontGlyph: space and codes outside 33-126 give the all-blank glyph, and each printable
 * character from 33 to 126 has its own non-blank shape, the letters of the error banner among
 * them.
 */
#include "kit/font8x8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace kit {
namespace {

std::array<uint8_t, 8> Shape(unsigned char c) {
  std::array<uint8_t, 8> shape{};
  std::copy_n(FontGlyph(c), 8, shape.begin());
  return shape;
}

TEST(Font8x8, ErrorBannerLettersAreDrawnAndDistinct) {
  const std::array<uint8_t, 8> blank{};
  EXPECT_EQ(Shape(' '), blank);
  std::set<std::array<uint8_t, 8>> shapes;
  for (unsigned char c : std::string("EROR!")) {
    EXPECT_NE(Shape(c), blank) << c;
    shapes.insert(Shape(c));
  }
  // R occurs twice in "EROR!", so the five characters have four distinct shapes.
  EXPECT_EQ(shapes.size(), 4u);  // E, R, O, !
}

TEST(Font8x8, EveryPrintableCharacterHasItsOwnShape) {
  const std::array<uint8_t, 8> blank{};
  std::set<std::array<uint8_t, 8>> shapes;
  for (int c = 33; c <= 126; ++c) {
    EXPECT_NE(Shape(static_cast<unsigned char>(c)), blank) << char(c);
    shapes.insert(Shape(static_cast<unsigned char>(c)));
  }
  EXPECT_EQ(shapes.size(), 94u);
  // Codes sampled on both sides of the printable range and in the upper half.
  for (int c : {0, 31, 127, 128, 219, 255}) {
    EXPECT_EQ(Shape(static_cast<unsigned char>(c)), blank) << c;
  }
}

}  // namespace
}  // namespace kit
