/*
 * Sets up an in-process game visit. The constructor prepares a fresh game directory and makes the
 * door harness a remote ANSI caller. The player helpers read and write slots of the player file,
 * and Visit runs the game's visit inside the harness.
 */
#include "tests/support/game_harness.h"

#include <stdexcept>

namespace testing_support {

// By declaration order dir is built before h and g; a failed directory setup throws with its
// message.
GameHarness::GameHarness(bool gathered) : h(gathered) {
  std::string message;
  if (!zolt::InitGameDirectory(dir.path(), message)) throw std::runtime_error(message);
  h.RemoteAnsiCaller();
}

void GameHarness::PutPlayer(int slot, const std::string& realName, const std::string& alias,
                            int32_t score, int16_t money, int16_t pies1, int16_t pies2,
                            int16_t pies3, const std::string& lastDate) {
  // This is a read-modify-write: fields not set here keep what the slot held. The names are padded
  // to 30, 20 and 6 characters, and the first Pies entry is always 0.
  zolt::PlayerRecord r = Player(slot);
  r.RealName = zolt::Padded(realName, 30);
  r.Alias = zolt::Padded(alias, 20);
  r.Score = score;
  r.Money = money;
  r.Pies = {0, pies1, pies2, pies3};
  r.LastDate = zolt::Padded(lastDate, 6);
  WritePlayer(slot, r);
}

zolt::PlayerRecord GameHarness::Player(int slot) {
  zolt::PlayerFile file;
  return file.Read(slot);
}

void GameHarness::WritePlayer(int slot, const zolt::PlayerRecord& r) {
  zolt::PlayerFile file;
  file.Write(slot, r);
}

int GameHarness::Visit() {
  return h.Run([&] { zolt::PlayVisit(g); });
}

}  // namespace testing_support
