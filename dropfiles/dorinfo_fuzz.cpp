// Fuzz target: DORINFOx.DEF and its writer on arbitrary bytes.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dropfiles::fuzz::LineFormat(data, size, dropfiles::kDorinfoLines, true, "/bbs/DORINFO2.DEF",
                              dropfiles::ParseDorinfo, dropfiles::FormatDorinfo, 1);
  return 0;
}
