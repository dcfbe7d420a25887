// Fuzz target: SFDOORS.DAT and its writer on arbitrary bytes.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dropfiles::fuzz::LineFormat(data, size, dropfiles::kSfdoorsLines, true, "/bbs/SFDOORS.DAT",
                              dropfiles::ParseSfdoors, dropfiles::FormatSfdoors, 1);
  return 0;
}
