#include "game/zolt.h"

namespace zolt {

int RunGame(kit::Door& d, int argc, const char* const* argv) {
  d.s.DoorName = "ZOLT";
  d.s.DoorVersion = " 1.3";
  kit::StartDoor(d, argc, argv);
  kit::DetectTerminal(d);
  // The game's own screens join here; until then the door greets and leaves.
  kit::ClearScreen(d, 0);
  kit::ShowText(d, "}ZOLT} 1.3", kit::kYellow, kit::kBlack, 0, 0, 0, 0, 1, 1, 0, 1);
  kit::PressEnter(d);
  kit::CloseDoor(d, "Y");
}

}  // namespace zolt
