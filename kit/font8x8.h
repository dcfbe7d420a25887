// An 8x8 character font for drawing large letters with screen cells.
#pragma once

#include <cstdint>

namespace kit {

// Eight row bytes, top row first, bit 7 the leftmost column. Printable ASCII
// (32-126) has shapes; every other code gives the blank glyph.
const uint8_t* FontGlyph(unsigned char c);

}  // namespace kit
