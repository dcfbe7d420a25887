// The smallest door the kit makes: it greets nobody and echoes every answer
// typed at its prompt until the caller types "quit". It runs with the same
// devices as the game under "/FD", so what it costs idle and how fast it
// echoes is what the kit's prompt costs the game.
#include "kit/door.h"
#include "kit/linux_platform.h"
#include "kit/null_console.h"
#include "serial/system_port.h"

int main(int argc, char** argv) {
  kit::LinuxPlatform platform;
  serial::SystemPort port;
  kit::NullConsole console;
  kit::Door d(platform, console, port);
  d.s.DoorName = "ECHO";
  d.s.DoorVersion = " 1.0";
  try {
    kit::StartDoor(d, argc, argv);
    kit::DetectTerminal(d);
    for (;;) {
      kit::PromptInput(d, 0, 0, kit::kBrightWhite, kit::kBlack, 0, "> ", kit::kYellow,
                       kit::kBlack, 0, 0, 1);
      if (d.InputLine == "quit") break;
    }
    kit::CloseDoor(d, "N");
  } catch (const kit::DoorExit& end) {
    return end.code;
  }
}
