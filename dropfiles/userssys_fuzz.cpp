// Fuzz target: the USERS.SYS record of either size, read and written.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  core::Session s;
  ParseUsersSys(fuzz::Bytes(data, size), s);
  const std::string once = FormatUsersSys(s, fuzz::kNow);
  fuzz::Require(once.size() == kUsersSysShortSize || once.size() == kUsersSysLongSize);
  core::Session again;
  ParseUsersSys(once, again);
  fuzz::Require(FormatUsersSys(again, fuzz::kNow) == once);
  s.HangUpFlag = 1;
  fuzz::Require(FormatUsersSys(s, fuzz::kNow).size() == once.size());
  return 0;
}
