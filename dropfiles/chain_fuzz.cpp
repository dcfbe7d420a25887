// Fuzz target: CHAIN.TXT (read only) on arbitrary bytes.
#include "dropfiles/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dropfiles;
  const core::Session s =
      fuzz::ParseText(fuzz::Bytes(data, size), kChainLines, true, "/bbs/CHAIN.TXT", ParseChain);
  fuzz::Require(s.NodeNumber == 1 && s.ScreenDisplay);
  return 0;
}
