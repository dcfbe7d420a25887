// The game's commands, each entered from the main menu and returning to it.
#pragma once

#include <string>

#include "game/state.h"

namespace zolt {

void MainLoop(Game& g);
void KillYourself(Game& g);
void EnrolPlayer(Game& g);
void ChangeName(Game& g);
[[noreturn]] void QuitGame(Game& g);
void ApplyPendingDamage(Game& g, PlayerFile& file);
void AppendTransfer(Game& g);
void WriteActivityLog(Game& g, const std::string& thrower);
void ShowDayLog(Game& g, const std::string& wanted);

// The throwing, eating, gambling, market and listing screens.
void ChuckPieMenu(Game& g);
void EatPie(Game& g);
void ThreePieFlip(Game& g);
void FlipCoin(Game& g);
void BuyPies(Game& g);
void SellPies(Game& g);
void SellScore(Game& g);
void ShowHighScores(Game& g);
void ReportMenu(Game& g);

}  // namespace zolt
