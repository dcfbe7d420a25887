// Two real binkd nodes on the loopback, the way league packets travel: what
// a member queues reaches the hub when the member polls, and what the hub
// holds for the member comes back in the same session.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/binkd_node.h"
#include "tests/support/door_harness.h"

namespace {

using testing_support::BinkdNode;
using testing_support::FreeLoopbackPort;
using testing_support::TempDir;
namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& path, const std::string& bytes, bool append = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, append ? std::ios::binary | std::ios::app : std::ios::binary) << bytes;
}

TEST(Binkd, APollSwapsTheQueuedFilesBothWays) {
  if (access(testing_support::kBinkd, X_OK) != 0)
    GTEST_SKIP() << testing_support::kBinkd << " is missing: scripts/deps installs the Debian package binkd";
  const TempDir root;
  const int hub_port = FreeLoopbackPort(), member_port = FreeLoopbackPort();
  BinkdNode hub(fs::path(root.path()) / "hub", "99:1/1@league", hub_port);
  BinkdNode member(fs::path(root.path()) / "member", "99:1/2@league", member_port);
  hub.AddLink("99:1/2@league", member_port, "sekrit");
  member.AddLink("99:1/1@league", hub_port, "sekrit");
  hub.WriteConfig();
  member.WriteConfig();
  hub.StartServer();

  // The member's file, listed to be deleted once sent; the hub's, held
  // until the member calls.
  const fs::path up = member.dir / "spool" / "up.dat", down = hub.dir / "spool" / "down.dat";
  Write(up, "from the member\n");
  Write(down, "from the hub\n");
  const fs::path up_flow = member.FlowFile("99:1/1@league", "flo");
  const fs::path down_flow = hub.FlowFile("99:1/2@league", "hlo");
  EXPECT_EQ(up_flow, member.outbound / "00010001.flo");
  EXPECT_EQ(down_flow, hub.outbound / "00010002.hlo");
  Write(up_flow, "^" + up.string() + "\n");
  Write(down_flow, "^" + down.string() + "\r\n");

  ASSERT_TRUE(member.PollOnce("99:1/1@league")) << member.Log();
  EXPECT_EQ(Read(hub.inbound / "up.dat"), "from the member\n");
  EXPECT_EQ(Read(member.inbound / "down.dat"), "from the hub\n");
  // Sent files and their emptied flow files are gone on both sides.
  EXPECT_FALSE(fs::exists(up));
  EXPECT_FALSE(fs::exists(down));
  EXPECT_FALSE(fs::exists(up_flow));
  EXPECT_FALSE(fs::exists(down_flow));
  // The session had its password: nothing went to the untrusted inbound.
  EXPECT_TRUE(fs::is_empty(hub.inbound_insecure));
  EXPECT_TRUE(fs::is_empty(member.inbound_insecure));

  // binkd exits 0 when it cannot call at all: the poll must still say so.
  hub.Stop();
  Write(up, "again\n");
  Write(up_flow, "^" + up.string() + "\n");
  EXPECT_FALSE(member.PollOnce("99:1/1@league", 10));
  EXPECT_TRUE(fs::exists(up));
}

}  // namespace
