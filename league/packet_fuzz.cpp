// Fuzz target: the league packet reader on arbitrary bytes, at the hub and at
// a member. A packet it accepts must write back, with the link's key, to
// bytes that read as the very same packet.
#include <cstddef>
#include <cstdint>
#include <string>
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

void Check(std::string_view bytes) {
  static const league::Config hub = Board(1), member = Board(3);
  static const league::Prices kPrices = {2, 5, 8, 5, 10, 15, 2, 5, 7};
  static const league::PriceBook prices{{{1, kPrices}}, false};
  for (const league::Config* c : {&hub, &member}) {
    const league::ReadResult r = league::ReadPacket(bytes, *c, &prices, 1);
    Require(r.packet.has_value() != !r.reason.empty());
    if (!r.packet) continue;
    const league::Key& key = *c->LinkKey(r.packet->from);
    const league::ReadResult again = league::ReadPacket(league::WritePacket(*r.packet, key), *c, &prices, 1);
    Require(again.packet && *again.packet == *r.packet);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes);
  // The tag stops almost every change before the records; signed again with
  // each link's key, the changed bytes reach the checks of every value.
  const std::string body(bytes.substr(0, bytes.rfind("HMAC-SHA256 ")));
  for (const char k : {'2', '3'})
    Check(body + "HMAC-SHA256 " + league::Tag(*league::KeyFromHex(std::string(64, k)), body) + "\n");
  return 0;
}
