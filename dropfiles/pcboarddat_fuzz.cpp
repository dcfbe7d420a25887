// Fuzz target: PCBOARD.DAT's lines, and the DOS paths they hold mapped to
// local paths.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const std::vector<std::string> lines =
      SplitDropLines(fuzz::Bytes(data, size), kPcbDatLines, true);
  core::Session s;
  if (!ParsePcboardDat(lines, s)) return 0;
  fuzz::Require(s.SysopFlagChar.empty() || s.SysopFlagChar == "X");
  // The paths name nothing on this machine; mapping them must still be safe.
  (void)FindDosPath("C:\\ZOLT-FUZZ-NOWHERE\\" + s.UsersFilePath);
  (void)FindDosPath("C:\\ZOLT-FUZZ-NOWHERE\\" + s.CallerLogPath + std::to_string(s.NodeNumber));
  return 0;
}
