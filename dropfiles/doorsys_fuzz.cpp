// Fuzz target: DOOR.SYS and its writer on arbitrary bytes.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A last-call date not in mm/dd/yy form is rebuilt anew at every reading.
  dropfiles::fuzz::LineFormat(data, size, dropfiles::kDoorSysLines, true, "/bbs/DOOR.SYS",
                              dropfiles::ParseDoorSys, dropfiles::FormatDoorSys, 0);
  return 0;
}
