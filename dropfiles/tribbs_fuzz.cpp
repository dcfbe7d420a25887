// Fuzz target: TRIBBS.SYS and its writer on arbitrary bytes.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A port speed of LOCAL goes back as 0, which then reads as the connect speed.
  dropfiles::fuzz::LineFormat(data, size, dropfiles::kTribbsLines, false, "/bbs/TRIBBS.SYS",
                              dropfiles::ParseTribbs, dropfiles::FormatTribbs, 2);
  return 0;
}
