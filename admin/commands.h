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

// Asks on the terminal before a change that cannot be undone: true on "y" or
// "yes"; otherwise it says that nothing was changed. Off a terminal it
// refuses with `refusal`, as nobody is there to answer (scripts give --yes).
bool Confirmed(Io& io, const std::string& question, const std::string& refusal);

// Runs zoltadm with these arguments (the program's name left out) in the
// current directory, or the one -C names; returns the exit status.
int Run(const std::vector<std::string>& args, Io& io);

}  // namespace admin
