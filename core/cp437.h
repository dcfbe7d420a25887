// The PC character set as the local screen shows it, for terminals that speak
// UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// The glyph the PC shows for one character byte, as UTF-8. Control codes give
// their screen glyphs (1 is a smiling face, 24 an up arrow); 0 is a blank.
std::string_view Cp437GlyphToUtf8(unsigned char c);

// Every byte as its glyph (controls included), so the result is always valid
// UTF-8 without any control characters.
std::string Cp437ToUtf8(std::string_view cp437);

// The character byte whose glyph is this code point, if the PC has one.
// Printable ASCII maps to itself; control code points have no glyph here.
std::optional<unsigned char> Cp437FromCodePoint(char32_t code_point);

}  // namespace core
