// The smallest door the kit makes: it greets nobody and echoes every answer
// typed at its prompt until the caller types "quit". It runs with the same
// devices as the game under "/FD", so what it costs idle and how fast it
// echoes is what the kit's prompt costs the game.
#include "kit/caller_line.h"
#include "kit/door.h"
#include "kit/input.h"
#include "kit/program.h"
#include "kit/session_end.h"
#include "kit/session_start.h"

int main(int argc, char** argv) {
  return kit::RunDoorProgram([&](kit::Door& d) {
    d.s.DoorName = "ECHO";
    d.s.DoorVersion = " 1.0";
    kit::StartDoor(d, argc, argv);
    kit::DetectTerminal(d);
    for (;;) {
      kit::PromptInput(d, {.echoFg = kit::kBrightWhite, .prompt = "> ", .promptFg = kit::kYellow,
                           .echo = 1});
      if (d.InputLine == "quit") break;
    }
    kit::CloseDoor(d, "N");
    return 0;
  });
}
