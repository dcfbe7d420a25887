// zoltadm: the sysop's maintenance commands on a game directory.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/clock.h"

namespace admin {

struct Io {
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  bool terminal = false;  // a person answers on `in`: new-game may ask
  core::DateTime now;     // the local date, for today's date and the kept files' names
  int64_t seconds = 0;    // the league's clock, seconds since 1970 (0: the machine's)
};

constexpr int kDone = 0;
constexpr int kRefused = 1;  // nothing was changed
constexpr int kBadUsage = 2;

// Runs zoltadm with these arguments (the program's name left out) in the
// current directory, or the one -C names; returns the exit status.
int Run(const std::vector<std::string>& args, Io& io);

}  // namespace admin
