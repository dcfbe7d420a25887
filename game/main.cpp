// ZOLT: the BBS runs it with the configuration file's path (and optionally
// "/FD", an interrupt option or "LOCAL") on its command line.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "game/files.h"
#include "game/zolt.h"
#include "kit/door.h"
#include "kit/linux_platform.h"
#include "kit/null_console.h"
#include "kit/terminal_console.h"
#include "kit/text.h"
#include "serial/system_port.h"

namespace {

// With /FD the caller owns stdin/stdout, so the sysop's screen is the
// terminal named by ZOLT_CONSOLE, or none at all.
std::unique_ptr<kit::LocalConsole> ChooseConsole(int argc, char** argv) {
  bool fossil = false;
  for (int i = 1; i < argc; ++i)
    if (kit::Upper(argv[i]).find("/FD") != std::string::npos) fossil = true;
  if (!fossil) return kit::MakeTerminalConsole(STDIN_FILENO, STDOUT_FILENO);
  const char* path = std::getenv("ZOLT_CONSOLE");
  if (path != nullptr && *path != '\0') {
    const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return kit::MakeTerminalConsole(fd, fd);
  }
  return std::make_unique<kit::NullConsole>();
}

}  // namespace

int main(int argc, char** argv) {
  // The sysop prepares a new game directory once: zolt --init [DIR].
  if (argc >= 2 && std::string(argv[1]) == "--init") {
    std::string message;
    const bool ok = zolt::InitGameDirectory(argc >= 3 ? argv[2] : ".", message);
    std::fprintf(ok ? stdout : stderr, "%s\n", message.c_str());
    return ok ? 0 : 1;
  }
  kit::LinuxPlatform platform;
  serial::SystemPort port;
  std::unique_ptr<kit::LocalConsole> console = ChooseConsole(argc, argv);
  kit::Door door(platform, *console, port);
  try {
    try {
      return zolt::RunGame(door, argc, argv);
    } catch (const std::bad_alloc&) {
      kit::ErrorReport(door, kit::kErrOutOfMemory, kit::kLocStartDoor);
    } catch (const std::exception&) {
      kit::ErrorReport(door, kit::kErrIllegalFunctionCall, kit::kLocStartDoor);
    }
  } catch (const kit::DoorExit& end) {
    return end.code;
  }
  return 0;
}
