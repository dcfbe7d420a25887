// Fuzz target: USERINFO.DAT and its writer on arbitrary bytes.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dropfiles::fuzz::LineFormat(data, size, dropfiles::kUserinfoLines, true, "/bbs/USERINFO.DAT",
                              dropfiles::ParseUserinfo, dropfiles::FormatUserinfo, 1);
  return 0;
}
