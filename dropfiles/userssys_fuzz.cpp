// Fuzz target: the USERS.SYS record of either size, read and written.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  core::Session s;
  UsersSysCarried carried;
  ParseUsersSys(fuzz::Bytes(data, size), s, carried);
  const std::string once = FormatUsersSys(s, carried, fuzz::kNow);
  // Any input, of any length, must write one of the two record sizes.
  fuzz::Require(once.size() == kUsersSysShortSize || once.size() == kUsersSysLongSize);
  core::Session again;
  UsersSysCarried carried_again;
  ParseUsersSys(once, again, carried_again);
  // The written record must read and write back byte for byte.
  fuzz::Require(FormatUsersSys(again, carried_again, fuzz::kNow) == once);
  s.HangUpFlag = true;
  // The hang-up flag may change the contents but not the record's size.
  fuzz::Require(FormatUsersSys(s, carried, fuzz::kNow).size() == once.size());
  return 0;
}
