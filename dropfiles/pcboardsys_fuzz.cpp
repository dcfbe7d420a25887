// Fuzz target: the PCBOARD.SYS record, read for either kind and written back.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const std::string_view bytes = fuzz::Bytes(data, size);
  for (int kind : {1, 2}) {
    core::Session s;
    s.DropFileKind = static_cast<core::DropFileKind>(kind);
    ParsePcboardSys(bytes, s, kind);
    s.MinutesLeftNow = s.MinutesLeft;
    const std::string once = FormatPcboardSys(s);
    fuzz::Require(once.size() == kPcbSysSize && FormatPcboardSysHangUp(s).size() == kPcbSysSize);
    // The bytes past the record's end were read as NUL; the rest is kept.
    if (bytes.size() >= kPcbSysSize && kind == 1) {
      core::Session again;
      again.DropFileKind = core::DropFileKind::kPcboardSys;
      ParsePcboardSys(once, again, 1);
      again.MinutesLeftNow = again.MinutesLeft;
      fuzz::Require(FormatPcboardSys(again) == once);
    }
  }
  return 0;
}
