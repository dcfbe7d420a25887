// Fuzz target: a 400-byte record of the PCBoard users file, read and written.
#include "dropfiles/fuzz_support.h"

// Reads arbitrary bytes as a users record in mode 1, writes it back, and requires a record of
// exactly kPcbUserSize bytes that reads and writes back unchanged; mode 2 is only read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const std::string_view bytes = fuzz::Bytes(data, size);
  core::Session s;
  PcbUserCarried carried;
  ParsePcbUserRecord(bytes, s, carried, 1);
  const std::string once = FormatPcbUserRecord(s, carried);
  fuzz::Require(once.size() == kPcbUserSize);
  core::Session again;
  PcbUserCarried carried_again;
  ParsePcbUserRecord(once, again, carried_again, 1);
  fuzz::Require(FormatPcbUserRecord(again, carried_again) == once);
  core::Session two;
  PcbUserCarried carried_two;
  ParsePcbUserRecord(bytes, two, carried_two, 2);
  return 0;
}
