/*
 * Converts between the sysop's UTF-8 and the game's CP437, counts and pads UTF-8 columns for
 * aligned tables, and escapes text for HTML.
 */
#include "admin/text.h"

#include "core/cp437.h"

namespace admin {

std::optional<std::string> FromUtf8(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t least = 0;
    // The lead byte decides how many continuation bytes follow and the smallest code point that
    // length may encode.
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, least = 0x10000;
    } else {
      return std::nullopt;
    }
    // A sequence cut short by the end of the text fails; for example, a lone "\xC3" at the end.
    if (i + static_cast<size_t>(extra) >= utf8.size() && extra > 0) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    // This rejects overlong forms (C0 80 gives 0, which is below the least value 0x80), values
    // past 0x10FFFF and surrogates.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    const std::optional<unsigned char> byte = core::Cp437FromCodePoint(cp);
    // A single character with no CP437 byte makes the whole conversion fail, not just that
    // character.
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string ToUtf8(std::string_view cp437) { return core::Cp437ToUtf8(cp437); }

size_t Columns(std::string_view utf8) {
  size_t n = 0;
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string Fit(std::string_view utf8, size_t width, bool right) {
  const size_t used = Columns(utf8);
  // Text already at or over the width is returned uncut and unpadded.
  const std::string pad(used < width ? width - used : 0, ' ');
  return right ? pad + std::string(utf8) : std::string(utf8) + pad;
}

std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace admin
