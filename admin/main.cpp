// zoltadm: the sysop's tool beside the door, on the game directory.
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "admin/commands.h"

int main(int argc, char** argv) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // The run is interactive only when both stdin and stdout are terminals. The date passed in is
  // today's local date.
  admin::Io io{std::cout, std::cerr, std::cin, isatty(0) && isatty(1),
               core::DateTime{.year = local.tm_year + 1900, .month = local.tm_mon + 1, .day = local.tm_mday}};
  const int status = admin::Run(std::vector<std::string>(argv + 1, argv + argc), io);
  std::cout.flush();
  // A failed write to stdout turns even a successful command's status into kRefused.
  return std::cout.good() ? status : admin::kRefused;
}
