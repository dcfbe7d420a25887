// The game's commands, each entered from the main menu and returning to it.
#pragma once

#include <string>
#include <vector>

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

// A throw's result as the thrower counts it.
struct Outcome {
  int Hits = 0;
  int Misses = 0;
  // Wide: raised points settings can take a product past 16 bits.
  int64_t TargetDamage = 0;
  int64_t OwnDamage = 0;
  bool Toast = false;
};

// Shared by the local throwing menu and the league's: the status rows, the
// error of g.ErrorCode with its Enter prompt, the thrower's side of a throw
// (score, pies, the visit's counts), the bonus for toasting a target, and
// the day's log entry of the damage done to `alias`.
void ThrowStatusBlock(Game& g);
void ThrowErrorPrompt(Game& g);
void CountThrow(Game& g, int kind, int count, const Outcome& o);
void ToastBonus(Game& g);
void RecordLog(Game& g, const std::string& alias, int64_t damage);
// Asks whether `alias`, found by part of its name, is the target: the
// answer, upper case ("Y", "Q", or anything else for no).
std::string ConfirmTarget(Game& g, const std::string& alias);
// The throwing dialogue's questions on row 21; the answer as typed.
enum class ThrowQuestion { kTarget, kPie, kCount };
std::string AskThrowQuestion(Game& g, ThrowQuestion question);
// A throw's result on row 20 (the target's damage as the thrower counts it),
// held until the caller presses Enter.
void ShowThrowResult(Game& g, const Outcome& o, int64_t targetDamage, bool targetAte);

// Appends entries to the activity log's ring, dated `today` (yymmdd).
void WriteLogEntries(const std::string& today, const std::vector<DayLogEntry>& entries);

}  // namespace zolt
