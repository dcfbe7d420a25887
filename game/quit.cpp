// Leaving the game: the transfer line, the closing bonus, the caller's record,
// the damage done to others and the activity log.
#include "game/commands.h"
#include "game/league_play.h"

namespace zolt {

namespace {

int16_t BonusFor(int points) {
  if (points >= 4100) return 50;
  if (points >= 3200) return 45;
  if (points >= 2400) return 40;
  if (points >= 1800) return 35;
  if (points >= 1500) return 30;
  if (points >= 1001) return 25;
  return 0;
}

}  // namespace

void QuitGame(Game& g) {
  const std::string thrower = TrimTrailing(g.me.Alias);
  if (g.FlipsThisSession > 0) g.me.FlipDone = 'Y';
  AppendTransfer(g);
  g.ClosingBonus = BonusFor(g.SessionPoints);
  if (g.ClosingBonus != 0)
    for (int k = 1; k <= 3; ++k) g.me.Pies[k] = Clamp16(static_cast<int64_t>(g.me.Pies[k]) + g.ClosingBonus);
  bool stored = false;
  {
    // The caller's record and the damage to others go in one hold of the
    // file, so no other node's write slips in between.
    PlayerFile file;
    stored = WriteMyRecord(g, file);
    ApplyPendingDamage(g, file);
  }
  WriteActivityLog(g, thrower);
  // Only a visit that quits sends its throws, as only it writes its damage;
  // a newcomer left without a slot has no player the league could name.
  if (stored) SendLeagueThrows(g);
  // A newcomer who found every slot taken by other nodes' newcomers: the
  // pies they threw still landed.
  if (!stored) GameFull(g);
  ExitScreen(g);
}

void ApplyPendingDamage(Game& g, PlayerFile& file) {
  for (int i = 1; i <= kSlots && g.hits[i].HitSlot != 0; ++i) {
    HitEntry& hit = g.hits[i];
    PlayerRecord victim = file.Read(hit.HitSlot);
    if (static_cast<int64_t>(victim.Score) - hit.HitDamage < -20000) hit.HitDamage = 0;
    victim.Score = Clamp32(static_cast<int64_t>(victim.Score) - hit.HitDamage);
    file.Write(hit.HitSlot, victim);
  }
}

}  // namespace zolt
