// A whole visit of the game in process: a prepared game directory as the
// current directory, the door harness as the caller's line and screens.
#pragma once

#include <string>

#include "game/files.h"
#include "game/state.h"
#include "tests/support/door_harness.h"

namespace testing_support {

struct GameHarness {
  explicit GameHarness(bool gathered = false);

  TempDir dir;
  DoorHarness h;
  zolt::Game g{h.door};

  // Puts a player into a slot of ZOLPLAY.DAT.
  void PutPlayer(int slot, const std::string& realName, const std::string& alias, int32_t score,
                 int16_t money, int16_t pies1 = 0, int16_t pies2 = 0, int16_t pies3 = 0,
                 const std::string& lastDate = "261212");
  zolt::PlayerRecord Player(int slot);
  void WritePlayer(int slot, const zolt::PlayerRecord& r);
  // Runs the visit (from the game's start-up on) until the door ends;
  // returns the exit code.
  int Visit();
};

}  // namespace testing_support
