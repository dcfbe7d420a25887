// Fuzz target: the league packet reader on arbitrary bytes, at the hub and at
// a member. A packet it accepts must write back, with the link's key, to
// bytes that read as the very same packet.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "league/packet.h"

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

league::Config Board(int me) {
  league::Config c;
  c.league = 7;
  c.me = me;
  c.hub = 1;
  for (int id : {1, 2, 3})
    c.members.push_back({id, *league::ParseAddress("99:1/" + std::to_string(id) + "@league"), "BBS"});
  // The seeds in league/testdata are tagged with these keys.
  if (me == 1 || me == 2) c.keys[2] = *league::KeyFromHex(std::string(64, '2'));
  if (me == 1 || me == 3) c.keys[3] = *league::KeyFromHex(std::string(64, '3'));
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const league::Config hub = Board(1), member = Board(3);
  static const league::Prices kPrices = {2, 5, 8, 5, 10, 15, 2, 5, 7};
  static const league::PriceBook prices{{{1, kPrices}}, false};
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const league::Config* c : {&hub, &member}) {
    const league::ReadResult r = league::ReadPacket(bytes, *c, &prices);
    Require(r.packet.has_value() != !r.reason.empty());
    if (!r.packet) continue;
    const league::Key& key = *c->LinkKey(r.packet->from);
    const league::ReadResult again = league::ReadPacket(league::WritePacket(*r.packet, key), *c, &prices);
    Require(again.packet && *again.packet == *r.packet);
  }
  return 0;
}
