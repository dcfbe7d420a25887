/*
 * Checks that ParseAddress and AddressText round-trip, that malformed text is refused, and that
 * FlowBase builds the paths binkd looks in.
 */
#include "league/address.h"

#include <gtest/gtest.h>

namespace league {
namespace {

TEST(FtnAddress, ParsesAndWritesBack) {
  struct Case {
    const char* text;
    FtnAddress want;
  } cases[] = {
      {"99:1/1@league", {99, 1, 1, 0, "league"}},
      {"2:5020/1042.7", {2, 5020, 1042, 7, ""}},
      {"1:0/0", {1, 0, 0, 0, ""}},
      {"4095:65535/65535.65535@fido_net-2", {4095, 65535, 65535, 65535, "fido_net-2"}},
  };
  // Each text must also write back unchanged, so no case uses a ".0" point, which AddressText
  // would drop.
  for (const Case& c : cases) {
    const std::optional<FtnAddress> a = ParseAddress(c.text);
    ASSERT_TRUE(a) << c.text;
    EXPECT_EQ(*a, c.want) << c.text;
    EXPECT_EQ(AddressText(*a), c.text);
  }
}

TEST(FtnAddress, RefusesWhatIsNoAddress) {
  // "1:1/1@dom/../x" shows a domain cannot smuggle a path into FlowBase, and " 1:1/1" shows no
  // trimming is done.
  for (const char* text : {"", "99:1", "99/1:1", "0:1/1", "4096:1/1", "1:65536/1", "1:1/1.", "1:1/1@",
                           "1:1/1@a b", "1:1/-1", "1:1/1.2.3", "a:1/1", "1:1/1@dom/../x", " 1:1/1"})
    EXPECT_FALSE(ParseAddress(text)) << text;
}

TEST(FtnAddress, FlowFilesWhereBinkdLooks) {
  const std::string out = "/srv/ftn/out";
  EXPECT_EQ(FlowBase(out, 99, *ParseAddress("99:1/2@league")), "/srv/ftn/out/00010002");
  // 4660 and 43981 are 0x1234 and 0xabcd, and the outbound's trailing slash is dropped.
  EXPECT_EQ(FlowBase(out + "/", 99, *ParseAddress("99:4660/43981")), "/srv/ftn/out/1234abcd");
  // Another zone has an outbound of its own, named in three hex digits.
  EXPECT_EQ(FlowBase(out, 2, *ParseAddress("300:1/2")), "/srv/ftn/out.12c/00010002");
  EXPECT_EQ(FlowBase(out, 99, *ParseAddress("99:1/2.26")), "/srv/ftn/out/00010002.pnt/0000001a");
}

}  // namespace
}  // namespace league
