// Texts between the sysop's shell (UTF-8) and the game's files (CP437).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace admin {

// What the sysop typed, in the game's character set; nothing when it is not
// UTF-8 or holds a character the PC cannot show.
std::optional<std::string> FromUtf8(std::string_view utf8);

// A field of the game's files for the sysop's terminal, JSON or a web page.
std::string ToUtf8(std::string_view cp437);

// Columns the UTF-8 text takes on a terminal (one per character).
size_t Columns(std::string_view utf8);
// Blank-padded to `width` columns on the right, or on the left when `right`.
std::string Fit(std::string_view utf8, size_t width, bool right = false);

// UTF-8 text with the characters HTML gives a meaning escaped.
std::string HtmlEscape(std::string_view utf8);

}  // namespace admin
