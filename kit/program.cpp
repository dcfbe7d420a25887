#include "kit/errors.h"
#include "kit/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

#include "kit/console_switch.h"
#include "kit/linux_platform.h"
#include "kit/null_console.h"
#include "kit/terminal_console.h"
#include "serial/system_port.h"

namespace kit {

namespace {

// The door's own terminal: the sysop's, in a local session or beside a serial
// line.
std::unique_ptr<LocalConsole> OwnTerminal() {
  return MakeTerminalConsole(STDIN_FILENO, STDOUT_FILENO);
}

// When the caller owns stdin/stdout, the sysop's screen is the terminal named
// by ZOLT_CONSOLE, or none at all.
std::unique_ptr<LocalConsole> ConsoleBesideTheCaller() {
  const char* path = std::getenv("ZOLT_CONSOLE");
  if (path != nullptr && *path != '\0') {
    const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return MakeTerminalConsole(fd, fd);
  }
  return std::make_unique<NullConsole>();
}

}  // namespace

int RunDoorProgram(const std::function<int(Door&)>& body) {
  LinuxPlatform platform;
  serial::SystemPort port;
  // Start-up errors before the caller is placed are shown on the door's
  // terminal, which then reads no keys.
  ConsoleSwitch console([] { return MakeTerminalConsole(-1, STDOUT_FILENO); });
  Door door(platform, console, port);
  door.caller_placed = [&console](CallerLine where) {
    if (console.chosen()) return;
    console.Choose(where == CallerLine::kStdio ? ConsoleBesideTheCaller() : OwnTerminal());
  };
  try {
    try {
      return body(door);
    } catch (const std::bad_alloc&) {
      ErrorReport(door, kErrOutOfMemory, kLocStartDoor);
    } catch (const std::exception&) {
      ErrorReport(door, kErrIllegalFunctionCall, kLocStartDoor);
    }
  } catch (const DoorExit& end) {
    return end.code;
  }
  return 0;
}

}  // namespace kit
