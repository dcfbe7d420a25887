// Fuzz target: GTUSER.BBS (read only) on arbitrary bytes.
#include "dropfiles/fuzz_support.h"

// Fuzz entry point: arbitrary bytes go through the GTUSER.BBS reader only, since the format is
// read only and there is nothing to write back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  bool complete = false;
  // complete records whether ParseGtuser found all nine blanks.
  const core::Session s =
      fuzz::ParseText(fuzz::Bytes(data, size), kGtuserLines, true, "/bbs/GTUSER.BBS",
                      [&](const std::vector<std::string>& lines, core::Session& t,
                          const core::DateTime& now) { complete = ParseGtuser(lines, t, now); });
  // ParseGtuser sets the level from the first character before any early return, and every
  // character maps into 1 to 63.
  fuzz::Require(s.SecurityLevel >= 1 && s.SecurityLevel <= 63);
  if (complete) fuzz::Require(s.ScreenDisplay);
  return 0;
}
