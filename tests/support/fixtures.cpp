/*
 * Builds drop-file text for tests. Stored fixtures are read from the source tree, while DOOR.SYS
 * and DOOR32.SYS contents are composed line by line, each line ending in CR LF.
 */
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace testing_support {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ZOLT_SOURCE_DIR) + "/dropfiles/testdata/" + name, std::ios::binary);
  // EXPECT rather than ASSERT lets the function still return; a missing file fails the test and
  // yields an empty string.
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string DoorSysFor(const std::string& port, const std::string& name) {
  return port + "\r\n19200\r\n8\r\n2\r\n38400\r\nY\r\nN\r\nY\r\nY\r\n" + name +
         "\r\nSPRINGFIELD, IL\r\n555-1234\r\n555-9876\r\nSECRET\r\n100\r\n12\r\n01/02/93\r\n2700\r\n45\r\nGR\r\n"
         "24\r\nN\r\n1,2,3\r\n1\r\n12/31/99\r\n17\r\nZ\r\n3\r\n9\r\n0\r\n10000\r\n";
}

std::string Door32SysFor(int comm_type, int handle, const std::string& bbs) {
  // Only the first, second and fourth lines come from the arguments; the rest are fixed.
  return std::to_string(comm_type) + "\r\n" + std::to_string(handle) + "\r\n38400\r\n" + bbs +
         "\r\n3\r\nJohn Smith\r\nJS\r\n50\r\n45\r\n1\r\n2\r\n";
}

}  // namespace testing_support
