// Fuzz target: DOOR32.SYS (read only) on arbitrary bytes.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  // Checks that the splitter keeps to its line limit. Padding then hands the parser the
  // full-length list the tests build too.
  std::vector<std::string> lines = SplitDropLines(fuzz::Bytes(data, size), kDoor32SysLines, true);
  fuzz::Require(lines.size() <= kDoor32SysLines);
  lines.resize(kDoor32SysLines);
  core::Session s;
  const Door32Line line = ParseDoor32Sys(lines, s, fuzz::kNow);
  // Whatever the bytes, the comm type is absent or 0..2 and the port is 0..15.
  fuzz::Require(!line.comm_type || (*line.comm_type >= 0 && *line.comm_type <= 2));
  fuzz::Require(s.ComPort >= 0 && s.ComPort <= 15);
  fuzz::Require(s.ScreenDisplay);
  return 0;
}
