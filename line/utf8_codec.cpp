#include "line/utf8_codec.h"

#include <optional>

#include "core/cp437.h"

namespace line {
namespace {

// Characters phones and word processors put in place of plain ones; the
// plain one is what the caller meant.
std::optional<unsigned char> PlainEquivalent(char32_t code_point) {
  switch (code_point) {
    case 0x2018:  // left and right single quotation marks
    case 0x2019:
      return '\'';
    case 0x201C:  // left and right double quotation marks
    case 0x201D:
      return '"';
    case 0x2013:  // en and em dashes
    case 0x2014:
      return '-';
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.append(core::Cp437GlyphToUtf8(byte));
    }
  }
  return out;
}

void Utf8Decoder::Decode(std::string_view utf8, std::string& cp437) {
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    if (needed_ > 0) {
      if (byte >= lowest_ && byte <= highest_) {
        code_point_ = (code_point_ << 6) | (byte & 0x3F);
        lowest_ = 0x80;
        highest_ = 0xBF;
        if (--needed_ == 0) Emit(code_point_, cp437);
        continue;
      }
      // The character is broken; this byte may start the next one.
      needed_ = 0;
    }
    lowest_ = 0x80;
    highest_ = 0xBF;
    if (byte < 0x80) {
      cp437.push_back(c);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      code_point_ = byte & 0x1F;
      needed_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      code_point_ = byte & 0x0F;
      needed_ = 2;
      if (byte == 0xE0) lowest_ = 0xA0;   // overlong
      if (byte == 0xED) highest_ = 0x9F;  // surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      code_point_ = byte & 0x07;
      needed_ = 3;
      if (byte == 0xF0) lowest_ = 0x90;   // overlong
      if (byte == 0xF4) highest_ = 0x8F;  // past U+10FFFF
    }
    // Anything else (a stray continuation byte, C0, C1, F5-FF) is dropped.
  }
}

void Utf8Decoder::Emit(char32_t code_point, std::string& cp437) {
  std::optional<unsigned char> byte = core::Cp437FromCodePoint(code_point);
  // The PC's glyphs for control codes (a note for CR, a ring for TAB) must
  // not turn into keys: only the upper half is taken.
  if (!byte || *byte < 0x80) byte = PlainEquivalent(code_point);
  if (byte) cp437.push_back(static_cast<char>(*byte));
}

}  // namespace line
