// The game's entry and the routines shared by its commands.
#include "game/zolt.h"
#include "kit/caller_line.h"
#include "kit/display.h"
#include "kit/errors.h"
#include "kit/file_display.h"
#include "kit/input.h"
#include "kit/session_end.h"
#include "kit/session_start.h"

#include <unistd.h>

#include <cstdio>

#include "game/commands.h"
#include "game/files.h"
#include "game/league_play.h"
#include "game/state.h"
#include "core/cp437.h"
#include "core/text.h"
#include "league/config.h"

namespace zolt {

namespace {

const char kTitle[] = "        Flanderoo BBS Game  Version 1.3       ";

// Turns the kit's mm-dd-yyyy text into yymmdd by taking characters 8-9 (the year's last two
// digits), then 0-1 and 3-4, so two days compare in order as plain strings.
std::string TodayText(const core::DateTime& now) {
  const std::string date = core::DateText(now);  // mm-dd-yyyy
  return date.substr(8, 2) + date.substr(0, 2) + date.substr(3, 2);
}

// Clears the per-day limits and raises NewDayFlag, which PayAllowance later reads to pay once for
// the day.
void NewDay(Game& g) {
  g.NewDayFlag = 'Y';
  g.me.FlipDone = 'N';
  g.me.ThreeFlipDone = 'N';
  g.me.ScoreSold = 0;
  g.me.EatenPercent = 0;
}

// Steps 8 to 10 of the start-up: settings, the table, the caller's slot and
// the new-day resets, all under one hold of the player file.
void LoadPlayers(Game& g) {
  g.settings = ReadSettings();
  PlayerFile file;
  const std::string user = TrimTrailing(g.d.s.UserName);
  for (int i = 1; i <= kSlots; ++i) {
    const PlayerRecord r = file.Read(i);
    const std::string name = TrimTrailing(r.RealName);
    // The first slot whose RealName reads NONE is kept as the free one; later NONE slots do not
    // replace it.
    if (g.FreeSlot == 0 && name == "NONE") g.FreeSlot = static_cast<int16_t>(i);
    if (name == user) g.MySlot = static_cast<int16_t>(i);
    TableEntry& t = g.table[i];
    t.TableSlot = static_cast<int16_t>(i);
    t.TableEaten = r.EatenPercent;
    t.TableDate = r.LastDate;
    t.TableAlias = TrimTrailing(r.Alias);
    // Empty slots score -30000 so that SortTable moves them below every real player.
    t.TableScore = name == "NONE" ? int16_t{-30000} : static_cast<int16_t>(r.Score);
    g.hits[i] = HitEntry{};
    g.me = r;
  }
  if (g.MySlot != 0) {
    g.me = file.Read(g.MySlot);
    // Hits from other BBSes are told once, to the living player they hit.
    if (g.InLeague && g.me.DeadMark == 0)
      for (const LeagueHit& h : TakeLeagueHits(g.MySlot))
        if (h.real_name == core::Cp437ToUtf8(TrimTrailing(g.me.RealName))) g.LeagueNotices.push_back(HitNotice(h));
    // LastDate differs from Today only on this player's first visit of the day, so the resets run
    // at most once a day.
    if (g.me.LastDate != g.Today) NewDay(g);
    g.me.LastDate = g.Today;
    file.Write(g.MySlot, g.me);
    // score_base is the score as stored now; WriteMyRecord later adds only the change made since
    // this point.
    g.score_base = g.me.Score;
  }
}

void PayAllowance(Game& g) {
  PlayerRecord& me = g.me;
  // Paid only when money is under 500 and NewDayFlag is set, and the flag is cleared here. For
  // example, score 1200 adds 85 to Allowance, score 600 adds 55, score -2000 adds 40, and score 0
  // adds nothing before Money grows by Allowance.
  if (me.Money < 500 && g.NewDayFlag == 'Y') {
    g.NewDayFlag = 'N';
    if (me.Score > 500 && me.Score < 1001) g.Allowance = Clamp16(g.Allowance + 55);
    if (me.Score > 999) g.Allowance = Clamp16(g.Allowance + 85);
    if (me.Score < -1200 && me.Score > -2501) g.Allowance = Clamp16(g.Allowance + 40);
    me.Money = Clamp16(static_cast<int64_t>(me.Money) + g.Allowance);
    g.AllowanceNotice = 'Y';
  }
  // A newcomer gets 75 more, once, because the flag is cleared.
  if (g.NewPlayerFlag == 'Y') {
    g.NewPlayerFlag = 'N';
    me.Money = Clamp16(static_cast<int64_t>(me.Money) + 75);
  }
}

}  // namespace

void PlayVisit(Game& g) {
  kit::Door& d = g.d;
  // Seeding from the clock gives each visit a different run of Rnd values.
  d.sys.Seed(static_cast<uint32_t>(kit::SecondsNow(d)));
  try {
    g.Today = TodayText(d.sys.Now());
    d.config_file.reset();
    // League play is on only when the league's config file exists.
    g.InLeague = access(league::kConfigFile, F_OK) == 0;
    LoadPlayers(g);
    // A dead player sees only the prompt and the exit screen.
    if (g.MySlot != 0 && g.me.DeadMark > 0) {
      kit::PromptInput(d, {.maxLen = 9, .timeout = 180, .echoFg = kit::kBrightWhite,
                           .prompt = "YOU ARE DEAD..Try tomorrow! ...HIT ENTER",
                           .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
      ExitScreen(g);
    }
    kit::ClearScreen(d, kit::kBlack);
    std::string screen = "ZOLSCRN.ANS";
    kit::ShowFile(d, screen, 0, 0);
    kit::PressEnter(d);
    if (g.MySlot == 0) {
      EnrolPlayer(g);
      g.NewPlayerFlag = 'Y';
    }
    // For a newcomer, MySlot was set by EnrolPlayer, so the entry written here is the new slot's.
    TableEntry& mine = g.table[g.MySlot];
    mine.TableSlot = g.MySlot;
    mine.TableDate = g.Today;
    mine.TableAlias = TrimTrailing(g.me.Alias);
    mine.TableScore = static_cast<int16_t>(g.me.Score);
    g.LogCount = 0;
    for (LogEntry& e : g.log) e = LogEntry{};
    SortTable(g);
    PayAllowance(g);
    g.me.LastDate = g.Today;
    ShowLeagueNotices(g);
    MainLoop(g);
  } catch (const GameError& e) {
    GameErrorHandler(g, e.code);
  }
}

// Dividing a 32-bit draw by 2^32 gives a value from 0 up to, but not including, 1.
double Rnd(Game& g) { return static_cast<double>(g.d.sys.Random()) / 4294967296.0; }

void ShowTitle(Game& g) {
  kit::ClearScreen(g.d, kit::kBlack);
  kit::ShowText(g.d, kTitle, {.fg = kit::kLightGreen, .row = 1, .col = 1, .newline = 1});
}

void ExitScreen(Game& g) {
  kit::ClearScreen(g.d, kit::kBlack);
  // 16 lies past the palette and shows as bright white.
  if (g.ClosingBonus > 0)
    kit::ShowText(g.d, "Thanks for using the door...Good pie THROWING!...you got a BONUS!     ",
                  {.fg = 16, .row = 8, .col = 1, .newline = 1});
  kit::CloseDoor(g.d, "Y");
}

void GameErrorHandler(Game& g, int code) {
  kit::NoteError(g.d, code, kit::kLocGame);
  kit::ClearScreen(g.d, kit::kBlack);
  kit::ShowText(g.d, "     We got an error code of:   " + core::NumberText(code),
                {.fg = kit::kLightRed, .row = 10, .col = 1, .newline = 1});
  kit::CloseDoor(g.d, "Y");
}

// Each pair of slots is compared in both orders and swapped when the first scores higher, which
// leaves the highest score at index 1.
void SortTable(Game& g) {
  for (int i = 1; i <= kSlots; ++i)
    for (int j = 1; j <= kSlots; ++j)
      if (g.table[i].TableScore > g.table[j].TableScore) std::swap(g.table[i], g.table[j]);
}

// The block closes the PlayerFile before GameFull runs, so the file is not held while that screen
// is up.
void SaveMyRecord(Game& g) {
  bool stored = false;
  {
    PlayerFile file;
    stored = WriteMyRecord(g, file);
  }
  if (!stored) GameFull(g);
}

namespace {

bool IsFree(const PlayerRecord& r) { return TrimTrailing(r.Alias) == "NONE"; }

// Under the file's lock: keeps the newcomer's slot if it is still free (or
// already theirs), else moves them to the first free one. The table learns
// who holds the slot they lost. False when no slot is free.
bool ConfirmSlot(Game& g, PlayerFile& file) {
  const auto mine = [&g](const PlayerRecord& r) {
    return TrimTrailing(r.RealName) == TrimTrailing(g.me.RealName);
  };
  // held is kept because, if the slot went to someone else, their details move into the table
  // below.
  const PlayerRecord held = file.Read(g.MySlot);
  if (IsFree(held) || mine(held)) return true;
  int free = 0;
  for (int i = 1; i <= kSlots && free == 0; ++i) {
    const PlayerRecord r = file.Read(i);
    if (IsFree(r) || mine(r)) free = i;
  }
  if (free == 0) return false;
  // Two table entries trade slots. For example, if MySlot was 3 and 7 is free, this player's entry
  // points to 7 and slot 7's entry takes slot 3 with the holder's alias, score, date and eaten
  // share.
  for (TableEntry& t : g.table) {
    if (t.TableSlot == g.MySlot) {
      t.TableSlot = static_cast<int16_t>(free);
    } else if (t.TableSlot == free) {
      t.TableSlot = g.MySlot;
      t.TableAlias = TrimTrailing(held.Alias);
      t.TableScore = static_cast<int16_t>(held.Score);
      t.TableDate = held.LastDate;
      t.TableEaten = held.EatenPercent;
    }
  }
  g.MySlot = static_cast<int16_t>(free);
  SortTable(g);
  return true;
}

}  // namespace

bool WriteMyRecord(Game& g, PlayerFile& file) {
  if (g.slot_unconfirmed) {
    if (!ConfirmSlot(g, file)) return false;
    g.slot_unconfirmed = false;
  }
  // Damage other nodes applied to this player meanwhile is kept: the stored
  // score moves by this visit's own change only. A slot that another node's
  // newcomer claimed meanwhile is not this player's: its score is no base.
  const PlayerRecord stored = file.Read(g.MySlot);
  // For example, with score_base 100, g.me.Score 150 and a stored score of 80 (other nodes took
  // 20), the record becomes 80 + 150 - 100 = 130.
  if (TrimTrailing(stored.RealName) == TrimTrailing(g.me.RealName))
    g.me.Score = Clamp32(static_cast<int64_t>(stored.Score) + g.me.Score - g.score_base);
  file.Write(g.MySlot, g.me);
  g.score_base = g.me.Score;
  return true;
}

std::string ScoreLine(const Game& g, int trailingBlanks) {
  return " YOUR Score: " + core::NumberText(g.me.Score) + "   Money = " + core::NumberText(g.me.Money) +
         std::string(static_cast<size_t>(trailingBlanks), ' ');
}

void ShowPieCounts(Game& g) {
  // Index 0 is never used; pies 1 to 3 show in green, yellow and red on rows 5 to 7.
  static constexpr int kColours[4] = {0, kit::kLightGreen, kit::kYellow, kit::kLightRed};
  for (int pie = 1; pie <= 3; ++pie)
    kit::ShowText(g.d, "      Pie " + std::to_string(pie) + ": " + core::NumberText(g.me.Pies[pie]) + "   ",
                  {.fg = kColours[pie], .row = 4 + pie, .col = 1, .newline = 1});
}

std::string Answer(const Game& g) { return TrimTrailing(g.d.InputLine); }

int RunGame(kit::Door& d, int argc, const char* const* argv) {
  // The name and version are set before StartDoor reads them, and the terminal is probed before
  // any game screen.
  d.s.DoorName = "ZOLT";
  d.s.DoorVersion = " 1.3";
  kit::StartDoor(d, argc, argv);
  kit::DetectTerminal(d);
  Game g(d);
  PlayVisit(g);
  kit::CloseDoor(d, "Y");
}

}  // namespace zolt
