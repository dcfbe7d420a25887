// The telnet layer as bytes in, data and replies out: escaping, the client's
// end of line, answers to what the client asks, and input that is broken
// or hostile.
#include "line/telnet_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace line {
namespace {

const std::string IAC = "\xff";
const std::string DONT = "\xfe";
const std::string DO = "\xfd";
const std::string WONT = "\xfc";
const std::string WILL = "\xfb";
const std::string SB = "\xfa";
const std::string GA = "\xf9";
const std::string AYT = "\xf6";
const std::string NOP = "\xf1";
const std::string SE = "\xf0";
const std::string BINARY(1, '\0');
const std::string ECHO_ = "\x01";
const std::string SGA = "\x03";
const std::string TTYPE = "\x18";
const std::string NAWS = "\x1f";
const std::string LINEMODE = "\x22";
const std::string ENVIRON = "\x24";
const std::string MCCP2 = "\x56";

struct Received {
  std::string data;
  std::string replies;
};

Received Feed(TelnetCodec& codec, const std::vector<std::string>& feeds) {
  Received r;
  for (const std::string& bytes : feeds) codec.Receive(bytes, r.data, r.replies);
  return r;
}

struct Case {
  const char* name;
  std::vector<std::string> feeds;  // separate Receive calls
  std::string data;
  std::string replies;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class TelnetCodecCases : public ::testing::TestWithParam<Case> {};

TEST_P(TelnetCodecCases, DataAndReplies) {
  const Case& c = GetParam();
  TelnetCodec codec;
  Received r = Feed(codec, c.feeds);
  EXPECT_EQ(r.data, c.data);
  EXPECT_EQ(r.replies, c.replies);
}

INSTANTIATE_TEST_SUITE_P(
    Telnet, TelnetCodecCases,
    ::testing::Values(
        // Data, escaping and the client's end of line.
        Case{"PlainText", {"hello"}, "hello", ""},
        Case{"EscapedIac", {"a" + IAC + IAC + "b"}, "a\xff" "b", ""},
        Case{"EscapedIacSplit", {"a" + IAC, IAC + "b"}, "a\xff" "b", ""},
        Case{"CrNul", {std::string("x\r\0y", 4)}, "x\ry", ""},
        Case{"CrLf", {"x\r\ny"}, "x\ry", ""},
        Case{"CrNulSplit", {"x\r", std::string("\0y", 2)}, "x\ry", ""},
        Case{"CrLfSplit", {"x\r", "\ny"}, "x\ry", ""},
        Case{"CrCrLf", {"\r\r\n"}, "\r\r", ""},
        Case{"BareLfAndNulStay", {std::string("a\nb\0c", 5)}, std::string("a\nb\0c", 5), ""},
        Case{"OnlyOnePairDropped", {std::string("\r\0\0\r\n\n", 6)}, std::string("\r\0\r\n", 4), ""},
        // What the client asks for.
        Case{"DoEcho", {IAC + DO + ECHO_}, "", IAC + WILL + ECHO_},
        Case{"DoSga", {IAC + DO + SGA}, "", IAC + WILL + SGA},
        Case{"DoBinary", {IAC + DO + BINARY}, "", IAC + WILL + BINARY},
        Case{"WillBinary", {IAC + WILL + BINARY}, "", IAC + DO + BINARY},
        Case{"ClientEchoRefused", {IAC + WILL + ECHO_}, "", IAC + DONT + ECHO_},
        Case{"ClientSgaRefused", {IAC + WILL + SGA}, "", IAC + DONT + SGA},
        Case{"UnsupportedRefused",
             {IAC + DO + TTYPE + IAC + WILL + NAWS + IAC + DO + LINEMODE + IAC + WILL + TTYPE},
             "",
             IAC + WONT + TTYPE + IAC + DONT + NAWS + IAC + WONT + LINEMODE + IAC + DONT + TTYPE},
        Case{"AnsweredOnce", {IAC + DO + ECHO_ + IAC + DO + ECHO_}, "", IAC + WILL + ECHO_},
        Case{"NothingToTurnOff", {IAC + DONT + ECHO_ + IAC + WONT + SGA}, "", ""},
        Case{"TurnedOffWhenAsked", {IAC + DO + ECHO_ + IAC + DONT + ECHO_}, "",
             IAC + WILL + ECHO_ + IAC + WONT + ECHO_},
        Case{"NegotiationSplit", {"a" + IAC, DO, ECHO_ + "z"}, "az", IAC + WILL + ECHO_},
        Case{"CommandsDropped", {"a" + IAC + NOP + "b" + IAC + GA + IAC + AYT + "c"}, "abc", ""},
        Case{"CrNulAcrossCommand", {"x\r" + IAC + NOP + std::string(1, '\0') + "y"}, "x\ry", ""},
        // Subnegotiations never reach the data.
        Case{"Subnegotiation",
             {"a" + IAC + SB + NAWS + std::string("\0P\0\x18", 4) + IAC + SE + "b"}, "ab", ""},
        Case{"SubnegotiationWithEscapedIac",
             {IAC + SB + TTYPE + std::string(1, '\0') + "x" + IAC + IAC + "y" + IAC + SE + "c"},
             "c", ""},
        Case{"SubnegotiationSplit", {"a" + IAC, SB + TTYPE + std::string("\0xt", 3), "erm" + IAC, SE + "b"}, "ab",
             ""},
        // Malformed input: no IAC byte reaches the data.
        Case{"IacBeforeDataByte", {"x" + IAC + "Ay"}, "xy", ""},
        Case{"LoneIacAtEnd", {"a" + IAC}, "a", ""},
        Case{"SeWithoutSb", {"a" + IAC + SE + "b"}, "ab", ""},
        Case{"CommandInsideSubnegotiation",
             {IAC + SB + TTYPE + "q" + IAC + WILL + ECHO_ + "z"}, "z", IAC + DONT + ECHO_},
        Case{"CommandInsideSubnegotiationThenIac",
             {IAC + SB + ENVIRON + std::string(1, '\0') + IAC + NOP + IAC + "Aok"}, "ok", ""},
        // A client's compression marker must not make input unreadable, and
        // the engine restarted for it still answers.
        Case{"CompressionMarkerIgnored", {IAC + SB + MCCP2 + IAC + SE + "hello"}, "hello", ""},
        Case{"CompressionMarkerSplit", {IAC + SB + MCCP2 + IAC, SE, "hel", "lo"}, "hello", ""},
        Case{"CompressionMarkerEndedByCommand",
             {IAC + SB + MCCP2 + IAC + DO + ECHO_ + "ok" + IAC + DO + SGA}, "ok",
             IAC + WILL + ECHO_ + IAC + WILL + SGA}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TelnetCodec, EndlessSubnegotiationNeitherLeaksNorStops) {
  TelnetCodec codec;
  Received r;
  codec.Receive(IAC + SB + TTYPE, r.data, r.replies);
  // Far past what the parser buffers, with an escaped IAC after the point
  // where it gives up on the subnegotiation.
  const std::string junk(1024, 'x');
  for (int i = 0; i < 40; ++i) codec.Receive(junk, r.data, r.replies);
  codec.Receive(IAC + IAC + "y", r.data, r.replies);
  for (int i = 0; i < 40; ++i) codec.Receive(junk, r.data, r.replies);
  EXPECT_EQ(r.data, "");
  EXPECT_EQ(r.replies, "");
  codec.Receive(IAC + SE + "ok\r\n" + IAC + DO + ECHO_, r.data, r.replies);
  EXPECT_EQ(r.data, "ok\r");
  EXPECT_EQ(r.replies, IAC + WILL + ECHO_);
}

TEST(TelnetCodec, CutSubnegotiationEndsAtAnyCommand) {
  TelnetCodec codec;
  Received r = Feed(codec, {IAC + SB + TTYPE + std::string(20000, 'x') + IAC + NOP + "ok"});
  EXPECT_EQ(r.data, "ok");
}

// Pieces of the protocol strung at random and cut at random; a seed gives the
// same every time.
struct RandomInput {
  uint32_t seed;
  uint32_t Next() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  }
  // At least `size` bytes; with iac_pairs false, never IAC IAC.
  std::string Strung(const std::vector<std::string>& pieces, std::size_t size, bool iac_pairs) {
    std::string input;
    while (input.size() < size) {
      const std::string& piece = pieces[Next() % pieces.size()];
      if (!iac_pairs && !input.empty() && input.back() == IAC[0] && piece[0] == IAC[0]) continue;
      input += piece;
    }
    return input;
  }
  // Calls cut(piece) for consecutive pieces of 1 to `most` bytes of input.
  void Cut(const std::string& input, std::size_t most,
           const std::function<void(const std::string&)>& cut) {
    for (std::size_t at = 0; at < input.size();) {
      const std::size_t size = 1 + Next() % most;
      cut(input.substr(at, size));
      at += size;
    }
  }
};

TEST(TelnetCodec, GarbageNeverYieldsAnUnescapedIac) {
  // Pieces of the protocol strung at random, without any IAC IAC pair: then
  // no byte 255 may come out as data, whatever the split.
  const std::vector<std::string> pieces = {
      IAC, DO, DONT, WILL, WONT, SB, SE, NOP, BINARY, ECHO_, TTYPE, ENVIRON, MCCP2, "\r", "\n",
      "a", IAC + SB + ENVIRON + BINARY, IAC + SB + TTYPE, IAC + SB + MCCP2, IAC + NOP};
  RandomInput random{12345};
  for (int round = 0; round < 50; ++round) {
    const std::string input = random.Strung(pieces, 4000, false);
    TelnetCodec codec;
    Received r;
    random.Cut(input, 64,
               [&](const std::string& piece) { codec.Receive(piece, r.data, r.replies); });
    ASSERT_EQ(r.data.find('\xff'), std::string::npos) << "round " << round;
  }
}

// Plain data skips the parser; whatever comes, the data and the replies are
// what the parser alone gives, however the input is cut.
TEST(TelnetCodec, PlainBytesTakeTheShortWayToTheSameResult) {
  const std::vector<std::string> pieces = {
      IAC, DO, DONT, WILL, WONT, SB, SE, NOP, BINARY, ECHO_, TTYPE, ENVIRON, MCCP2, "\r", "\n",
      std::string(1, '\0'), "a", "typed", IAC + IAC, IAC + SB + ENVIRON + BINARY, IAC + SB + TTYPE,
      IAC + SB + MCCP2, IAC + NOP, IAC + SE, IAC + DO + ECHO_, IAC + WILL + BINARY,
      IAC + SB + TTYPE + std::string(3000, 'x') + IAC + SE};
  RandomInput random{99};
  for (int round = 0; round < 60; ++round) {
    const std::string input = random.Strung(pieces, 6000, true);
    TelnetCodec quick, parsed;
    parsed.ParseEveryByte();
    Received a, b;
    random.Cut(input, 16, [&](const std::string& piece) {
      quick.Receive(piece, a.data, a.replies);
      parsed.Receive(piece, b.data, b.replies);
    });
    ASSERT_EQ(a.data, b.data) << "round " << round;
    ASSERT_EQ(a.replies, b.replies) << "round " << round;
  }
}

TEST(TelnetCodec, EncodeDoublesOnlyIac) {
  EXPECT_EQ(TelnetCodec::Encode("a\xff" "b\xff\xff"), "a\xff\xff" "b\xff\xff\xff\xff");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string encoded = TelnetCodec::Encode(all);
  EXPECT_EQ(encoded.size(), 257u);
  // What the door sends is what a telnet peer reads back.
  TelnetCodec peer;
  Received r = Feed(peer, {encoded});
  EXPECT_EQ(r.data, all);
}

}  // namespace
}  // namespace line
