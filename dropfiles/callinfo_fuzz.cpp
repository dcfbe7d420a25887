// Fuzz target: CALLINFO.BBS and its writer on arbitrary bytes.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dropfiles::fuzz::LineFormat(data, size, dropfiles::kCallinfoLines, true, "/bbs/CALLINFO.BBS",
                              dropfiles::ParseCallinfo, dropfiles::FormatCallinfo, 1);
  return 0;
}
