// The secret a member shares with the hub, and the tags it puts on packets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace league {

using Key = std::array<uint8_t, 32>;

// 64 hexadecimal digits, either case.
std::optional<Key> KeyFromHex(std::string_view hex);
std::string KeyHex(const Key& key);
// From the system's random source.
Key FreshKey();

// HMAC-SHA-256 of the bytes, as 64 lower-case hex digits.
std::string Tag(const Key& key, std::string_view bytes);
// Compares in constant time, so a forger learns nothing from how long a
// refusal takes.
bool TagMatches(const Key& key, std::string_view bytes, std::string_view hex_tag);

}  // namespace league
