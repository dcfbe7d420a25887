// The chuck-pie menu: choosing a target, a pie kind and a count, rolling the
// pies, and recording the damage for the player file and the activity log.
#include <cstdint>
#include <string>

#include "core/text.h"
#include "game/commands.h"
#include "kit/display.h"
#include "kit/input.h"

namespace zolt {

namespace {

// RecordLog fills g.log entries 1..25 and drops any new alias beyond that.
constexpr int kLogEntries = 25;
// Only a score strictly below this is toast: -10000 is not, -10001 is.
constexpr int kToastLine = -10000;
// CountThrow caps Score here, and AskPie refuses any pie once Score reaches it.
constexpr int32_t kScoreCap = 25000;

enum class Stage { kTarget, kPie, kCount, kFinish };

// What row 21 shows for an error, and the step the dialogue resumes at after the caller presses
// Enter.
struct ThrowError {
  const char* message;
  Stage next;
};

// Indexed by ErrorCode; every message is padded to 57 characters.
const ThrowError kThrowErrors[] = {
    {"", Stage::kFinish},
    {"Try someone playing the game! Its more fun               ", Stage::kTarget},
    {"Really BRIGHT attacking yourself...Are you going to win? ", Stage::kTarget},
    {"Valid pie numbers are 1-3                                ", Stage::kPie},
    {"You don't have enough pie to throw:                      ", Stage::kPie},
    {"You don't have that many pies!                           ", Stage::kCount},
    {"Why waste your time...he is already toast!               ", Stage::kTarget},
    {"YOU is at the maximum points !!!                         ", Stage::kFinish},
};

}  // namespace

void ThrowStatusBlock(Game& g) {
  kit::Door& d = g.d;
  const PlayerRecord& me = g.me;
  kit::ShowText(d, ScoreLine(g, 9), {.fg = kit::kLightRed, .row = 4, .col = 1, .newline = 1});
  kit::ShowText(d, me.Alias, {.fg = kit::kLightGreen, .row = 4, .col = 40, .newline = 1});
  ShowPieCounts(g);
}

// The 57-character messages and their padding end just before column 65, where the Enter prompt
// goes; the key pressed is not looked at.
void ThrowErrorPrompt(Game& g) {
  kit::ShowText(g.d, kThrowErrors[g.ErrorCode].message, {.fg = kit::kLightRed, .row = 21, .col = 1, .newline = 1});
  kit::PromptInput(g.d, {.maxLen = 1, .timeout = 120, .echoFg = kit::kBrightWhite,
                         .prompt = "HIT ENTER ", .promptFg = kit::kYellow, .row = 21, .col = 65,
                         .echo = 1});
}

namespace {

Stage ReportError(Game& g) {
  ThrowErrorPrompt(g);
  return kThrowErrors[g.ErrorCode].next;
}

Stage Fail(Game& g, int16_t code) {
  g.ErrorCode = code;
  return ReportError(g);
}

// The dialogue's choices, kept while it runs.
struct Throw {
  // A position in g.table, 1..60; RecordHit takes the TableSlot from that entry.
  int Target = 0;  // table position
  int PieChoice = 0;
};

// Stage T. Returns the stage to go on with; kPie once a target is chosen.
Stage AskTarget(Game& g, Throw& t) {
  // Cleared first because the checks below only ever set it; otherwise a code left from an earlier
  // step would be reported again.
  g.ErrorCode = 0;
  const std::string answer = AskThrowQuestion(g, ThrowQuestion::kTarget);
  if (core::Upper(answer) == "Q") return Stage::kFinish;
  const int32_t number = core::TextToNumber(answer);
  // Any number 1..60 picks that position, even an empty one; every other answer, 61 included, is
  // searched for as text.
  if (number >= 1 && number <= kSlots) {
    t.Target = number;
  } else {
    // The upper-cased text is looked for anywhere in each alias, in table order; N moves on to the
    // next match and Q stops the search.
    const std::string search = core::Upper(answer);
    bool found = false;
    for (int i = 1; i <= kSlots; ++i) {
      const std::string& alias = g.table[i].TableAlias;
      if (alias == "NONE" || alias.find(search) == std::string::npos) continue;
      const std::string yes = ConfirmTarget(g, alias);
      if (yes == "Y") {
        found = true;
        t.Target = i;
        break;
      }
      if (yes == "Q") break;
    }
    // No Y was given, so the target prompt comes back without an error.
    if (!found) return Stage::kTarget;
  }
  const TableEntry& target = g.table[t.Target];
  if (target.TableAlias == "NONE") return Fail(g, 1);
  // me.Alias is kept padded, so its trailing blanks are trimmed before the comparison.
  if (TrimTrailing(g.me.Alias) == target.TableAlias) g.ErrorCode = 2;
  // A later check overwrites an earlier one: the last failure is reported.
  if (target.TableScore < kToastLine) g.ErrorCode = 6;
  if (g.ErrorCode != 0) return ReportError(g);
  kit::ShowText(g.d, "Your current target is " + target.TableAlias,
                {.fg = kit::kLightCyan, .row = 11, .col = 30, .newline = 1});
  return Stage::kPie;
}

// Stage P. Returns kCount once a pie kind is chosen.
Stage AskPie(Game& g, Throw& t) {
  g.ErrorCode = 0;
  const std::string answer = AskThrowQuestion(g, ThrowQuestion::kPie);
  if (core::Upper(answer) == "Q") return Stage::kFinish;
  const int32_t kind = core::TextToNumber(answer);
  // Codes 3, 7 and 6 overwrite one another in that order: at 25000 with pie 9, the maximum is
  // reported and the dialogue ends.
  if (kind < 1 || kind > 3) g.ErrorCode = 3;
  if (g.me.Score > kScoreCap - 1) g.ErrorCode = 7;
  // Checked again because a throw earlier in this same dialogue may have made the target toast.
  if (g.table[t.Target].TableScore < kToastLine) g.ErrorCode = 6;
  if (g.ErrorCode != 0) return ReportError(g);
  t.PieChoice = kind;
  if (g.me.Pies[kind] < 1) return Fail(g, 4);
  // Reset on each pie choice. After a throw, choosing another pie and then Q leaves it N, so
  // ChuckPieMenu's R skips the sort.
  g.PieThrownFlag = 'N';
  return Stage::kCount;
}

// Enters the damage in the hit list and moves the target's table score.
// A player already listed is clamped at -15000, one entered now at -25000.
bool RecordHit(Game& g, TableEntry& target, int64_t damage) {
  const int64_t t = target.TableScore - damage;
  for (int i = 1; i <= kSlots; ++i) {
    HitEntry& hit = g.hits[i];
    // The list is keyed by slot and filled in order, so the first empty entry ends the scan.
    if (hit.HitSlot == target.TableSlot) {
      hit.HitDamage = Clamp16(static_cast<int64_t>(hit.HitDamage) + damage);
      // A listed entry is clamped at -15000: -6000 less 20000 is -26000, which is stored as
      // -15000. Toast is judged on the stored score.
      target.TableScore = t < -25000 ? int16_t{-15000} : Clamp16(t);
      return target.TableScore < kToastLine;
    }
    if (hit.HitSlot == 0) {
      hit.HitSlot = target.TableSlot;
      hit.HitDamage = Clamp16(damage);
      // A new entry is clamped at -25000, and toast is judged before the clamp. A damage of zero
      // still takes an entry.
      target.TableScore = t < -25000 ? int16_t{-25000} : Clamp16(t);
      return t < kToastLine;
    }
  }
  // All 60 entries hold other slots, so nothing is recorded and the table score stands.
  return false;
}

}  // namespace

std::string AskThrowQuestion(Game& g, ThrowQuestion question) {
  struct Asked {
    int maxLen;
    const char* prompt;
  };
  static constexpr Asked kAsked[] = {{20, "Enter target NUMBER or NAME (Q)uit  "},
                                     {1, "Enter Pie number to throw: or (Q)uit "},
                                     {3, "Enter number of pies to throw: or (*) = ALL, (Q)uit "}};
  // The rows follow ThrowQuestion's integer values, in the order target, pie, count.
  const Asked& a = kAsked[static_cast<int>(question)];
  kit::ClearToEol(g.d, 21, 1, kit::kBlack);
  kit::PromptInput(g.d, {.maxLen = a.maxLen, .timeout = 180, .echoFg = kit::kBrightWhite, .prompt = a.prompt,
                         .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
  return Answer(g);
}

// Shows the capped damage, so a throw worth more than 20000 reads 10000. EAT% marks a target whose
// eaten percent is above zero.
void ShowThrowResult(Game& g, const Outcome& o, int64_t targetDamage, bool targetAte) {
  kit::Door& d = g.d;
  kit::ClearToEol(d, 21, 1, kit::kBlack);
  kit::ShowText(d,
                "HITS = " + core::NumberText(o.Hits) + "  MISS = " + core::NumberText(o.Misses) + "  " +
                    "Target damage = " + core::NumberText(targetDamage) + " Your damage = " +
                    core::NumberText(o.OwnDamage) + " " + (targetAte ? "EAT%" : " "),
                {.fg = kit::kLightGreen, .row = 20, .col = 1, .newline = 1});
  kit::PromptInput(d, {.maxLen = 1, .timeout = 120, .echoFg = kit::kBrightWhite, .prompt = "HIT ENTER ",
                       .promptFg = kit::kYellow, .row = 21, .col = 51, .echo = 1});
  kit::ClearToEol(d, 20, 1, kit::kBlack);
}

// The answer is upper-cased, so y, n and q count as Y, N and Q.
std::string ConfirmTarget(Game& g, const std::string& alias) {
  kit::Door& d = g.d;
  kit::ShowText(d, "Is your target: " + alias, {.fg = kit::kLightRed, .row = 20, .col = 5, .newline = 1});
  kit::PromptInput(d, {.maxLen = 1, .timeout = 120, .echoFg = kit::kBrightWhite, .prompt = "ENTER  Y/N/Q:   ",
                       .promptFg = kit::kYellow, .row = 21, .col = 63, .echo = 1});
  kit::ClearToEol(d, 20, 5, kit::kBlack);
  kit::ClearToEol(d, 21, 40, kit::kBlack);
  return core::Upper(Answer(g));
}

// An alias already listed keeps accumulating even when all 25 entries are in use; a new alias is
// then dropped.
void RecordLog(Game& g, const std::string& alias, int64_t damage) {
  for (int i = 1; i <= kLogEntries; ++i) {
    if (g.log[i].LogAlias == alias) {
      g.log[i].LogDamage = Clamp16(static_cast<int64_t>(g.log[i].LogDamage) + damage);
      return;
    }
  }
  if (g.LogCount >= kLogEntries) return;
  ++g.LogCount;
  g.log[g.LogCount] = LogEntry{alias, Clamp16(damage)};
}

// AskCount makes sure count does not exceed the pies held. Score moves by target damage less own
// damage and is capped at 25000, with no floor: 24999 less two misses of 7 is 24985, and -9990
// less 14 is -10004.
void CountThrow(Game& g, int kind, int count, const Outcome& o) {
  PlayerRecord& me = g.me;
  g.PieThrownFlag = 'Y';
  g.HitsByPie[kind] = Clamp16(static_cast<int64_t>(g.HitsByPie[kind]) + o.Hits);
  g.MissesByPie[kind] = Clamp16(static_cast<int64_t>(g.MissesByPie[kind]) + o.Misses);
  me.Pies[kind] = static_cast<int16_t>(me.Pies[kind] - count);
  g.SessionPoints = Clamp16(static_cast<int64_t>(g.SessionPoints) + o.TargetDamage);
  const int64_t n = static_cast<int64_t>(me.Score) + (o.TargetDamage - o.OwnDamage);
  me.Score = n > kScoreCap ? kScoreCap : Clamp32(n);
}

void ToastBonus(Game& g) {
  g.BonusNotice = 'Y';
  // Clamped at the 16-bit limit, so 32700 pies become 32767.
  for (int k = 1; k <= 3; ++k) g.me.Pies[k] = Clamp16(static_cast<int64_t>(g.me.Pies[k]) + 100);
}

namespace {

Outcome ResolveThrow(Game& g, const Throw& t, int count, int hitChance) {
  TableEntry& target = g.table[t.Target];
  const int kind = t.PieChoice;
  Outcome o;
  for (int n = 0; n < count; ++n) {
    // Rnd is below 1, so r runs 1..100: a hitChance of 100 always hits and 0 never does.
    const int r = static_cast<int>(Rnd(g) * 100) + 1;
    if (r <= hitChance)
      ++o.Hits;
    else
      ++o.Misses;
  }
  o.TargetDamage = static_cast<int64_t>(o.Hits) * g.settings.HitPoints[kind];
  o.OwnDamage = static_cast<int64_t>(o.Misses) * g.settings.MissPoints[kind];
  // Runs before the cap below, so Score and SessionPoints count the full damage.
  CountThrow(g, kind, count, o);

  // The thrower has had the full value; the target takes at most this much.
  if (o.TargetDamage > 20000) o.TargetDamage = 10000;
  // A damage of 20001 reaches the target as 10000, while 20000 passes whole.
  o.Toast = RecordHit(g, target, o.TargetDamage);

  // Updates the caller's own table row so the sort on leaving the menu uses the new score.
  const std::string mine = TrimTrailing(g.me.Alias);
  for (int i = 1; i <= kSlots; ++i) {
    if (g.table[i].TableAlias == mine) {
      g.table[i].TableScore = static_cast<int16_t>(g.me.Score);
      break;
    }
  }
  if (o.Toast) ToastBonus(g);
  return o;
}

// Stage N, and the throw itself. Returns kPie after a counted throw.
Stage AskCount(Game& g, Throw& t) {
  PlayerRecord& me = g.me;
  g.ErrorCode = 0;
  const std::string answer = AskThrowQuestion(g, ThrowQuestion::kCount);
  if (core::Upper(answer) == "Q") return Stage::kFinish;
  ThrowStatusBlock(g);
  const TableEntry& target = g.table[t.Target];
  // An eaten percent lowers the chance: 20 gives 50, and -30 gives 100.
  const int hitChance = 70 - target.TableEaten;
  const bool targetAte = target.TableEaten > 0;
  bool throwAll = false;
  int32_t count = 0;
  // An answer of * throws every pie of the chosen kind and ends the dialogue; a count below 1 is
  // simply asked again.
  if (answer == "*") {
    throwAll = true;
    count = me.Pies[t.PieChoice];
  }
  if (count == 0) count = core::TextToNumber(answer);
  if (count < 1) return Stage::kCount;
  if (me.Pies[t.PieChoice] < count) return Fail(g, 5);

  const Outcome o = ResolveThrow(g, t, count, hitChance);
  ShowThrowResult(g, o, o.TargetDamage, targetAte);
  // The log takes only damage above zero, while RecordHit has listed the target either way.
  if (o.TargetDamage > 0) RecordLog(g, target.TableAlias, o.TargetDamage);
  if (throwAll) return Stage::kFinish;
  // The same target stays chosen, and the next pie kind is asked for.
  ThrowStatusBlock(g);
  return Stage::kPie;
}

void ThrowDialogue(Game& g) {
  Throw t;
  Stage stage = Stage::kTarget;
  while (stage != Stage::kFinish) {
    switch (stage) {
      case Stage::kTarget: stage = AskTarget(g, t); break;
      case Stage::kPie: stage = AskPie(g, t); break;
      case Stage::kCount: stage = AskCount(g, t); break;
      case Stage::kFinish: break;
    }
  }
  kit::ClearToEol(g.d, 11, 30, kit::kBlack);
  kit::ClearToEol(g.d, 21, 1, kit::kBlack);
}

}  // namespace

void ChuckPieMenu(Game& g) {
  kit::Door& d = g.d;
  for (;;) {
    g.RedrawFlag = 'Y';
    kit::ClearScreen(d, kit::kBlack);
    ShowTitle(g);
    ThrowStatusBlock(g);
    kit::ShowText(d, " (T)arget selection view (this is not a high score listing)",
                  {.fg = kit::kLightGreen, .row = 10, .col = 1, .newline = 1});
    kit::ShowText(d, " (C)huck a pie at someone",
                  {.fg = kit::kLightGreen, .row = 11, .col = 1, .newline = 1});
    kit::ShowText(d, " (R)eturn to main menu",
                  {.fg = kit::kLightRed, .row = 12, .col = 1, .newline = 1});
    // autoEnter takes a single key; any key other than T, C or R just redraws the menu.
    kit::PromptInput(d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite, .autoEnter = 1,
                         .prompt = "Enter command: ", .promptFg = kit::kYellow, .row = 21, .col = 1,
                         .echo = 1});
    const std::string command = Answer(g);
    if (command == "T" || command == "t") {
      ShowHighScores(g);
    } else if (command == "C" || command == "c") {
      ThrowDialogue(g);
    } else if (command == "R" || command == "r") {
      // The table is re-sorted on leaving only after a counted throw, as PieThrownFlag shows.
      if (g.PieThrownFlag == 'Y') SortTable(g);
      return;
    }
  }
}

}  // namespace zolt
