// The telnet and UTF-8 layers as ports over a scripted line: what the kit
// reads and when it must wait, what reaches the line, and stacking.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "line/telnet_port.h"
#include "line/utf8_port.h"

namespace line {
namespace {

const std::string IAC = "\xff";
const std::string DO = "\xfd";
const std::string WILL = "\xfb";
const std::string SB = "\xfa";
const std::string NOP = "\xf1";
const std::string SE = "\xf0";
const std::string ECHO_ = "\x01";
const std::string TTYPE = "\x18";

// A line whose received bytes the test puts in, and whose sent bytes it
// reads; DataAvailable and ReceiveChar as the real ports have them.
class FakeLine : public line::Port {
 public:
  int16_t SerialOpen(int16_t, int16_t, bool) override {
    open = true;
    return line::kFossilPresent;
  }
  void SerialClose() override { open = false; }
  bool IsOpen() const override { return open; }
  void PurgeInput() override { input.clear(); }
  bool DataAvailable() override { return !input.empty(); }
  int ReceiveChar() override {
    if (input.empty()) return 0;
    auto c = static_cast<unsigned char>(input.front());
    input.pop_front();
    return c;
  }
  void SendString(std::string_view text) override { sent.append(text); }
  bool NoCarrier() override { return no_carrier; }
  void SetDtr(bool on) override { dtr = on; }
  bool CarrierLossRaised() const override { return no_carrier; }
  int InputFd() const override { return 42; }

  void Receive(const std::string& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

  std::deque<char> input;
  std::string sent;
  bool open = false;
  bool no_carrier = false;
  bool dtr = true;
};

// Everything the kit would read now: drain while DataAvailable.
std::string Drain(line::Port& port) {
  std::string out;
  while (port.DataAvailable()) out += static_cast<char>(port.ReceiveChar());
  return out;
}

TEST(LineTelnetPort, DecodesInputAndAnswersThroughTheLine) {
  FakeLine line;
  TelnetPort port(line);
  ASSERT_EQ(port.SerialOpen(1, 0, true), line::kFossilPresent);
  line.Receive("a" + IAC + DO + ECHO_ + std::string("b\r\0c\0d", 6));
  EXPECT_EQ(Drain(port), std::string("ab\rc\0d", 6));  // a NUL of its own stays
  EXPECT_EQ(line.sent, IAC + WILL + ECHO_);
  port.SendString("x\xffy");
  EXPECT_EQ(line.sent, IAC + WILL + ECHO_ + "x\xff\xffy");
}

TEST(LineTelnetPort, InputThatDecodesToNothingLeavesTheLineDrained) {
  FakeLine line;
  TelnetPort port(line);
  port.SerialOpen(1, 0, true);
  // Longer than one decoding step, so the port must keep taking.
  line.Receive(IAC + SB + TTYPE + std::string(3000, 'x') + IAC + SE + IAC + NOP);
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_TRUE(line.input.empty());
  EXPECT_EQ(port.ReceiveChar(), 0);
  line.Receive("k");
  EXPECT_EQ(port.ReceiveChar(), 'k');
  EXPECT_FALSE(port.DataAvailable());
}

TEST(LineTelnetPort, PurgeAnswersWhatItDiscards) {
  FakeLine line;
  TelnetPort port(line);
  port.SerialOpen(1, 0, true);
  line.Receive("typed");
  EXPECT_EQ(port.ReceiveChar(), 't');
  line.Receive("ahead" + IAC + DO + ECHO_ + "more" + IAC);
  port.PurgeInput();
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_EQ(line.sent, IAC + WILL + ECHO_);
  // The command cut by the purge is still understood as one.
  line.Receive(NOP + "z");
  EXPECT_EQ(Drain(port), "z");
}

TEST(LineUtf8Port, ConvertsBothWays) {
  FakeLine line;
  Utf8Port port(line);
  port.SerialOpen(1, 0, true);
  port.SendString("\x1b[1m\xc9\xcd\xbb\r\n");
  EXPECT_EQ(line.sent, "\x1b[1m╔═╗\r\n");
  line.Receive("é€x");
  EXPECT_EQ(Drain(port), "\x82x");
  // Half a character waits for the rest without showing as data.
  line.Receive("\xe2\x95");
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_TRUE(line.input.empty());
  line.Receive("\x94");
  EXPECT_EQ(Drain(port), "\xc9");
}

TEST(LineUtf8Port, CloseForReopenKeepsInputPurgeDropsIt) {
  FakeLine line;
  Utf8Port port(line);
  port.SerialOpen(1, 0, true);
  line.Receive("ab\xc3");
  EXPECT_EQ(port.ReceiveChar(), 'a');
  port.SerialCloseForReopen();
  port.SerialOpen(1, 0, true);
  line.Receive("\xa9");
  EXPECT_EQ(Drain(port), "b\x82");

  line.Receive("cd\xc3");
  EXPECT_EQ(port.ReceiveChar(), 'c');
  port.PurgeInput();
  line.Receive("\xa9x");
  EXPECT_EQ(Drain(port), "x");
}

TEST(LineStack, Utf8OverTelnetOverTheLine) {
  FakeLine line;
  TelnetPort telnet(line);
  Utf8Port port(telnet);
  EXPECT_EQ(port.SerialOpen(1, 0, true), line::kFossilPresent);
  EXPECT_TRUE(line.open);
  EXPECT_EQ(port.InputFd(), 42);
  // A character split by a telnet command, and the client's end of line.
  line.Receive("\xc3" + IAC + NOP + "\xa9" + IAC + DO + ECHO_ + std::string("\r\0", 2));
  EXPECT_EQ(Drain(port), "\x82\r");
  EXPECT_EQ(line.sent, IAC + WILL + ECHO_);
  port.SendString("\xb0\xff");
  EXPECT_EQ(line.sent, IAC + WILL + ECHO_ + "░\u00a0");

  line.no_carrier = true;
  EXPECT_TRUE(port.NoCarrier());
  EXPECT_TRUE(port.CarrierLossRaised());
  port.SetDtr(false);
  EXPECT_FALSE(line.dtr);
  port.SerialClose();
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
}  // namespace line
