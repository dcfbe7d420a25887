// FidoNet-technology addresses (zone:net/node[.point][@domain]) and where a
// Binkley-style outbound keeps a node's files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace league {

struct FtnAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;
  std::string domain;  // empty when not given

  bool operator==(const FtnAddress&) const = default;
};

// Zone 1-4095 (the outbound names other zones in three hex digits), net and
// node 0-65535, point 0-65535; a domain of letters, digits, '-' and '_'.
std::optional<FtnAddress> ParseAddress(std::string_view text);
std::string AddressText(const FtnAddress& a);

// The node's files in the outbound without their extension: DIR/NNNNnnnn, a
// zone other than the outbound's own in DIR.zzz, a point in
// NNNNnnnn.pnt/0000pppp.
std::string FlowBase(const std::string& outbound, int outbound_zone, const FtnAddress& a);

}  // namespace league
