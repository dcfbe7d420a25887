/*
 * Parses FTN addresses of the form zone:net/node[.point][@domain] into an FtnAddress, writes them
 * back as text, and builds the path under an outbound directory where a node's flow files live.
 * ParseAddress first splits off the domain. It then finds the colon, the slash and an optional
 * dot, and checks each numeric piece with Number. AddressText reverses the parse, leaving out a
 * zero point and an empty domain. FlowBase names the net, node, point and any foreign zone in
 * fixed-width lowercase hex through Hex.
 */
#include "league/address.h"

#include <cstdio>

namespace league {

namespace {

// Digits only, at most `max`; nothing else in the text.
std::optional<int> Number(std::string_view t, int max) {
  // Five digits cover 65535 and keep v far from int overflow before the max check; empty text, a
  // sign or a space fails.
  if (t.empty() || t.size() > 5) return std::nullopt;
  int v = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > max) return std::nullopt;
  return v;
}

std::string Hex(int v, int digits) {
  char buf[16];
  // Zero-padded to the width, e.g. 300 in 3 digits is "12c" and net 1 in 4 digits is "0001".
  std::snprintf(buf, sizeof buf, "%0*x", digits, static_cast<unsigned>(v));
  return buf;
}

}  // namespace

std::optional<FtnAddress> ParseAddress(std::string_view text) {
  FtnAddress a;
  const size_t at = text.find('@');
  // The domain is everything after the first '@', so a second '@' lands in it and fails the
  // character check.
  if (at != std::string_view::npos) {
    a.domain = std::string(text.substr(at + 1));
    text = text.substr(0, at);
    if (a.domain.empty() || a.domain.size() > 32) return std::nullopt;
    for (const char c : a.domain) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
      if (!ok) return std::nullopt;
    }
  }
  const size_t colon = text.find(':');
  const size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return std::nullopt;
  // Searching from the slash counts only a dot in the node part; "1:1/1.2.3" then fails because
  // Number gets "2.3".
  const size_t dot = text.find('.', slash);
  const std::optional<int> zone = Number(text.substr(0, colon), 4095);
  const std::optional<int> net = Number(text.substr(colon + 1, slash - colon - 1), 65535);
  const std::optional<int> node =
      Number(text.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1), 65535);
  const std::optional<int> point =
      dot == std::string_view::npos ? std::optional<int>(0) : Number(text.substr(dot + 1), 65535);
  // Number accepts zone 0, so it is refused here.
  if (!zone || *zone < 1 || !net || !node || !point) return std::nullopt;
  a.zone = *zone;
  a.net = *net;
  a.node = *node;
  a.point = *point;
  return a;
}

std::string AddressText(const FtnAddress& a) {
  std::string t = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  // A zero point is left out, so "1:1/1.0" parses but writes back as "1:1/1".
  if (a.point != 0) t += "." + std::to_string(a.point);
  if (!a.domain.empty()) t += "@" + a.domain;
  return t;
}

std::string FlowBase(const std::string& outbound, int outbound_zone, const FtnAddress& a) {
  std::string dir = outbound;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (a.zone != outbound_zone) dir += "." + Hex(a.zone, 3);
  std::string base = dir + "/" + Hex(a.net, 4) + Hex(a.node, 4);
  // Point 26 of node 1/2 gives ".../00010002.pnt/0000001a".
  if (a.point != 0) base += ".pnt/" + Hex(a.point, 8);
  return base;
}

}  // namespace league
