/*
 * Tests GatheringPort over LogPort, a fake line that records each call as a string: nothing
 * reaches the line before a flush, every close or DTR change follows one combined send, a large
 * gathering leaves on its own, and a lost carrier shows only once the gathered bytes are sent.
 */
#include "line/gathering_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace line {
namespace {

// Logs what reaches the line, in order; a send fails once `gone` is set.
class LogPort : public Port {
 public:
  int16_t SerialOpen(int16_t, int16_t, bool) override { return kFossilPresent; }
  void SerialClose() override { log.push_back("close"); }
  void SerialCloseForReopen() override { log.push_back("close for reopen"); }
  bool IsOpen() const override { return true; }
  void PurgeInput() override {}
  bool DataAvailable() override { return false; }
  int ReceiveChar() override { return 0; }
  void SendString(std::string_view text) override {
    // A send on a line that is gone sets raised, which CarrierLossRaised reports; the send is
    // still logged.
    if (gone) raised = true;
    log.push_back("send " + std::string(text));
  }
  bool NoCarrier() override { return gone; }
  void SetDtr(bool on) override { log.push_back(on ? "dtr on" : "dtr off"); }
  bool CarrierLossRaised() const override { return raised; }
  int InputFd() const override { return -1; }

  std::vector<std::string> log;
  bool gone = false;
  bool raised = false;
};

using Log = std::vector<std::string>;

TEST(GatheringPortTest, SendsInOnePieceWhenFlushedAndBeforeEveryChangeOfTheLine) {
  const struct {
    const char* name;
    void (*then)(GatheringPort&);
    Log expected;
  } cases[] = {
      {"flush", [](GatheringPort& p) { p.Flush(); }, {"send ab"}},
      {"flush twice", [](GatheringPort& p) { p.Flush(); p.Flush(); }, {"send ab"}},
      {"close", [](GatheringPort& p) { p.SerialClose(); }, {"send ab", "close"}},
      {"close for reopen", [](GatheringPort& p) { p.SerialCloseForReopen(); },
       {"send ab", "close for reopen"}},
      {"hang-up", [](GatheringPort& p) { p.SetDtr(false); }, {"send ab", "dtr off"}},
  };
  for (const auto& c : cases) {
    LogPort inner;
    GatheringPort port(inner);
    // Two one-byte sends are expected to reach the line as the single entry "send ab".
    port.SendString("a");
    port.SendString("b");
    EXPECT_TRUE(inner.log.empty()) << c.name;
    c.then(port);
    EXPECT_EQ(inner.log, c.expected) << c.name;
  }
}

TEST(GatheringPortTest, ALargeGatheringLeavesWithoutWaitingForTheFlush) {
  LogPort inner;
  GatheringPort port(inner);
  const std::string chunk(1000, 'x');
  for (int i = 0; i < 4; ++i) port.SendString(chunk);
  EXPECT_TRUE(inner.log.empty());
  // Four chunks make 4000 bytes, under kFlushAt; the fifth brings 5000, at least 4096, so
  // SendString flushes all of it at once.
  port.SendString(chunk);
  ASSERT_EQ(inner.log.size(), 1u);
  // The entry is the "send " prefix, 5 characters, followed by all 5000 gathered bytes.
  EXPECT_EQ(inner.log[0].size(), 5 + 5 * chunk.size());
}

TEST(GatheringPortTest, ALineGoneShowsWhenTheGatheringIsSent) {
  LogPort inner;
  GatheringPort port(inner);
  inner.gone = true;
  port.SendString("lost");
  // The gathered bytes have not reached LogPort yet, so nothing is raised.
  EXPECT_FALSE(port.CarrierLossRaised());
  port.Flush();
  EXPECT_TRUE(port.CarrierLossRaised());
}

}  // namespace
}  // namespace line
