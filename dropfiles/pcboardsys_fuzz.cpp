// Fuzz target: the PCBOARD.SYS record, read for either kind and written back.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const std::string_view bytes = fuzz::Bytes(data, size);
  for (int kind : {1, 2}) {
    core::Session s;
    PcboardSysCarried carried;
    s.DropFileKind = static_cast<core::DropFileKind>(kind);
    ParsePcboardSys(bytes, s, carried, kind);
    s.MinutesLeftNow = s.MinutesLeft;
    const std::string once = FormatPcboardSys(s, carried);
    fuzz::Require(once.size() == kPcbSysSize && FormatPcboardSysHangUp(s).size() == kPcbSysSize);
    // The bytes past the record's end were read as NUL; the rest is kept.
    if (bytes.size() >= kPcbSysSize && kind == 1) {
      core::Session again;
      PcboardSysCarried carried_again;
      again.DropFileKind = core::DropFileKind::kPcboardSys;
      ParsePcboardSys(once, again, carried_again, 1);
      again.MinutesLeftNow = again.MinutesLeft;
      fuzz::Require(FormatPcboardSys(again, carried_again) == once);
    }
  }
  return 0;
}
