// ZOLT: the BBS runs it with the configuration file's path (and optionally
// "/FD", an interrupt option or "LOCAL") on its command line.
#include <cstdio>
#include <string>

#include "game/files.h"
#include "game/zolt.h"
#include "kit/program.h"

int main(int argc, char** argv) {
  // The sysop prepares a new game directory once: zolt --init [DIR].
  if (argc >= 2 && std::string(argv[1]) == "--init") {
    std::string message;
    const bool ok = zolt::InitGameDirectory(argc >= 3 ? argv[2] : ".", message);
    std::fprintf(ok ? stdout : stderr, "%s\n", message.c_str());
    return ok ? 0 : 1;
  }
  return kit::RunDoorProgram([&](kit::Door& door) { return zolt::RunGame(door, argc, argv); });
}
