/*
 * Wraps libsodium for the league's link keys: turning 32-byte keys into hex and back, drawing
 * fresh keys, and making and checking HMAC-SHA-256 tags over packet bytes. Calls that draw random
 * bytes or compute tags first run Ready, which throws if libsodium cannot start.
 */
#include "league/key.h"

#include <sodium.h>

#include <stdexcept>

namespace league {

namespace {

void Ready() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string Hex(const uint8_t* bytes, size_t n) {
  // sodium_bin2hex writes two digits per byte plus a closing NUL, so the buffer is one longer than
  // the text; pop_back drops that NUL. For example, 32 bytes give 65 characters, and 64 are
  // returned.
  std::string out(2 * n + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

template <size_t N>
std::optional<std::array<uint8_t, N>> FromHex(std::string_view hex) {
  // Only exactly 2N digits are accepted. With no ignore set and the end pointer checked, a
  // separator or stray character also refuses the text.
  if (hex.size() != 2 * N) return std::nullopt;
  std::array<uint8_t, N> out{};
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &len, &end) != 0 || len != N ||
      end != hex.data() + hex.size())
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<Key> KeyFromHex(std::string_view hex) { return FromHex<32>(hex); }

std::string KeyHex(const Key& key) { return Hex(key.data(), key.size()); }

Key FreshKey() {
  Ready();
  Key k{};
  randombytes_buf(k.data(), k.size());
  return k;
}

std::string Tag(const Key& key, std::string_view bytes) {
  Ready();
  std::array<uint8_t, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256(mac.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         key.data());
  return Hex(mac.data(), mac.size());
}

bool TagMatches(const Key& key, std::string_view bytes, std::string_view hex_tag) {
  Ready();
  // A tag that is not 64 hex digits is refused before any MAC is computed.
  const auto mac = FromHex<crypto_auth_hmacsha256_BYTES>(hex_tag);
  if (!mac) return false;
  return crypto_auth_hmacsha256_verify(mac->data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size(), key.data()) == 0;
}

}  // namespace league
