// CHROMEX: works in the current directory; arguments are ignored and the
// exit code is always 0.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>

#include "chromex/chromex.h"

namespace {

// The time of day alone repeats for runs started within one clock tick, so
// the system's entropy source is mixed in when it is there.
std::uint64_t RunSeed() {
  std::uint64_t seed = static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    seed ^= (static_cast<std::uint64_t>(device()) << 32) | device();
  } catch (...) {
    // No entropy source: the clock has to do.
  }
  return seed;
}

}  // namespace

int main() {
  try {
    chromex::RunChromex(".", chromex::RandomColours(RunSeed()), std::cout);
  } catch (...) {
    // Nothing may change the exit code; the help screen is the only report.
    chromex::ShowHelp(std::cout);
  }
  return 0;
}
