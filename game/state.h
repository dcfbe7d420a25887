// The game's state for one visit: the caller's record, the player table, the
// hit and log lists and the session counters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/files.h"
#include "kit/door.h"
#include "league/packet.h"

namespace zolt {

struct TableEntry {
  int16_t TableSlot = 0;
  int16_t TableEaten = 0;
  std::string TableDate;
  std::string TableAlias;  // trailing blanks removed
  int16_t TableScore = 0;
};

struct HitEntry {
  int16_t HitSlot = 0;
  int16_t HitDamage = 0;
};

struct LogEntry {
  std::string LogAlias = "NONE";
  int16_t LogDamage = 0;
};

struct Game {
  explicit Game(kit::Door& door) : d(door) {}
  kit::Door& d;

  Settings settings;
  PlayerRecord me;         // the caller's record in memory
  int32_t score_base = 0;  // the stored Score this visit's changes are counted from
  std::array<TableEntry, kSlots + 1> table;  // entries 1..60
  std::array<HitEntry, kSlots + 1> hits;     // entries 1..60
  std::array<LogEntry, 26> log;              // entries 1..25
  int16_t LogCount = 0;

  int16_t MySlot = 0;
  // A newcomer's slot was chosen from the table read at start-up; until the
  // first save another node's newcomer may take it.
  bool slot_unconfirmed = false;
  int16_t FreeSlot = 0;
  std::string Today;  // yymmdd
  int16_t Allowance = 50;
  char NewDayFlag = 'N';
  char NewPlayerFlag = 'N';
  char AllowanceNotice = 'N';
  char BonusNotice = 'N';
  char QuitFlag = 'N';
  char RedrawFlag = ' ';  // neither Y nor N until the first command
  int16_t ErrorCode = 0;
  int16_t FlipsThisSession = 0;
  int16_t ThreeFlipTries = 0;
  int16_t SessionPoints = 0;
  std::array<int16_t, 4> HitsByPie{};
  std::array<int16_t, 4> MissesByPie{};
  std::array<int16_t, 4> BoughtByPie{};
  std::array<int16_t, 4> SoldByPie{};
  int16_t ClosingBonus = 0;
  char PieThrownFlag = 'N';

  // In a league only (the game directory holds its configuration).
  bool InLeague = false;
  std::vector<league::Throw> LeagueThrows;  // this visit's, sent when it quits
  int LeagueSeason = 0;                     // the season they were counted in
  std::vector<std::string> LeagueNotices;   // hits from other BBSes, shown once
};

// The visit from the seeding of the random generator on: start-up, the
// main menu, and the end through ExitScreen or GameErrorHandler.
void PlayVisit(Game& g);

// Uniform from 0 up to but excluding 1.
double Rnd(Game& g);

// Routines shared by the game's commands.
void ShowTitle(Game& g);
[[noreturn]] void ExitScreen(Game& g);
[[noreturn]] void GameErrorHandler(Game& g, int code);
void SortTable(Game& g);
// Writes the caller's record to its slot under the file lock, keeping score
// changes other nodes made to it meanwhile. A newcomer whose slot another node
// took meanwhile moves to the first free slot; with none left SaveMyRecord
// ends the visit as enrolment does when the game is full, and WriteMyRecord
// writes nothing and returns false (the caller tells them, once the file is
// let go).
void SaveMyRecord(Game& g);
[[nodiscard]] bool WriteMyRecord(Game& g, PlayerFile& file);
// "The game is full" at the Enter prompt, then the end of the visit.
[[noreturn]] void GameFull(Game& g);
// Score line texts shared by the menu and the throwing screen.
std::string ScoreLine(const Game& g, int trailingBlanks);
// The three pie counts on rows 5-7, as the menu and the throwing screen show them.
void ShowPieCounts(Game& g);
// The caller's answer with trailing blanks removed.
std::string Answer(const Game& g);

}  // namespace zolt
