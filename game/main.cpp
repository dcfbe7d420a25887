// ZOLT: the BBS runs it with the configuration file's path (and optionally
// "/FD", an interrupt option or "LOCAL") on its command line.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "game/files.h"
#include "game/zolt.h"
#include "kit/program.h"

namespace {

// Where the sysop's guide is: the package installs under /usr, a build from
// source under its own prefix, so it is found from this program's place.
std::string GuidePath() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  const std::string_view bin = "/bin/zolt";
  const std::string doc = ZOLT_DOCDIR;
  if (!doc.empty() && doc.front() == '/') return doc + "/sysop-guide.md";
  if (path.ends_with(bin)) return path.substr(0, path.size() - bin.size()) + "/" + doc + "/sysop-guide.md";
  return "docs/sysop-guide.md in ZOLT's source";
}

void PrintUsage() {
  std::printf(
      "Usage: zolt CONFIG [/FD | /CONNECT=host:port] [/RAW | /TELNET] [/UTF8] [/n | %%IRQ%%] [LOCAL]\n"
      "       zolt --init [DIR]\n"
      "       zolt --help | --version\n"
      "\n"
      "ZOLT, a multi-player pie-throwing door game. The BBS starts it in the game\n"
      "directory with the door's configuration file: one line each for the drop\n"
      "file's path, the BBS name, the sysop's first and last name.\n"
      "\n"
      "  /FD                 the caller is on stdin/stdout\n"
      "  /CONNECT=host:port  connect to the BBS's server to reach the caller\n"
      "  /RAW                the caller's socket carries plain bytes, not telnet\n"
      "  /TELNET             the caller's socket speaks telnet (a DOOR32.SYS from\n"
      "                      Synchronet otherwise means plain bytes)\n"
      "  /UTF8               the caller's terminal is UTF-8, not CP437\n"
      "  /n, %%IRQ%%           the serial port's interrupt (not needed on Linux)\n"
      "  LOCAL               a local game on this terminal; CONFIG is not read\n"
      "  --init [DIR]        prepare a new game directory (default: the current one),\n"
      "                      creating it when missing\n"
      "  -h, --help          this text\n"
      "  --version           the program's name and version\n"
      "\n"
      "Environment:\n"
      "  ZOLT_CONSOLE        the terminal of the sysop's console when the caller is\n"
      "                      on stdio, a socket or a connect-back\n"
      "  ZOLT_COM<n>         the device of COM n (default /dev/ttyS<n-1>)\n"
      "  PCBNODE, PCBDRIVE, PCBDIR, WCNODEID\n"
      "                      replace %%NAME%% in the drop file's path\n"
      "  IRQ                 the value of %%IRQ%%\n"
      "  SHELL               the sysop's shell (F5)\n"
      "\n"
      "Manual: man 6 zolt\n"
      "Guide:  %s\n",
      GuidePath().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Asked before anything else: these words are never a configuration
  // path, and answering them touches no file and no terminal mode.
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      PrintUsage();
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("zolt %s\n", ZOLT_VERSION);
      return 0;
    }
  }
  // The sysop prepares a new game directory once: zolt --init [DIR].
  if (argc >= 2 && std::string(argv[1]) == "--init") {
    std::string message;
    const bool ok = zolt::InitGameDirectory(argc >= 3 ? argv[2] : ".", message);
    std::fprintf(ok ? stdout : stderr, "%s\n", message.c_str());
    return ok ? 0 : 1;
  }
  // No configuration file is named "--something": a mistyped option gets a
  // hint instead of the door's "file not found" screen.
  if (argc >= 2 && std::string_view(argv[1]).starts_with("--")) {
    std::fprintf(stderr, "zolt: unknown option %s\nTry 'zolt --help'.\n", argv[1]);
    return 2;
  }
  return kit::RunDoorProgram([&](kit::Door& door) { return zolt::RunGame(door, argc, argv); });
}
