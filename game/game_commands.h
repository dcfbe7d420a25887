// The commands of the throwing, eating, gambling, market and listing screens.
#pragma once

#include "game/state.h"

namespace zolt {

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
