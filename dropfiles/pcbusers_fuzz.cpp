// Fuzz target: a 400-byte record of the PCBoard users file, read and written.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const std::string_view bytes = fuzz::Bytes(data, size);
  core::Session s;
  ParsePcbUserRecord(bytes, s, 1);
  const std::string once = FormatPcbUserRecord(s);
  fuzz::Require(once.size() == kPcbUserSize);
  core::Session again;
  ParsePcbUserRecord(once, again, 1);
  fuzz::Require(FormatPcbUserRecord(again) == once);
  core::Session two;
  ParsePcbUserRecord(bytes, two, 2);
  return 0;
}
