// The league as the caller meets it: the league menu (standings, members,
// news, throwing at another BBS's player), the visit's throws sent when it
// quits, and the notices of hits that came from other BBSes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/commands.h"
#include "game/state.h"
#include "league/packet.h"
#include "league/state.h"

namespace zolt {

// Hits from other BBSes waiting for their victims' next visit, one a line.
inline constexpr char kLeagueHitsFile[] = "ZOLLHIT.DAT";

// A league text (UTF-8) as the caller's screen shows the game's texts: the
// PC character set, '?' for what it lacks.
std::string ScreenText(std::string_view utf8);

// "ALIAS@BBS" within the activity log's 20 characters: the first word of the
// BBS's name, in capitals, and as much of the alias as then fits.
std::string LeagueLogName(std::string_view alias, std::string_view bbs);

// One BBS's players from the league table, best score first, as the throwing
// listing numbers them.
std::vector<league::PlayerEntry> BbsPlayers(const league::State& s, int member);
// The positions (from 0) of the players whose alias holds `search`, in
// capitals, as the local throwing menu looks a name up.
std::vector<size_t> NameMatches(const std::vector<league::PlayerEntry>& players, const std::string& search);

// Rolls `count` pies of `kind` at a target of `eaten` percent, with the
// league's prices. TargetDamage is what the thrower earns; the target loses
// league::ThrowPoints of the hits.
Outcome RollLeaguePies(Game& g, const league::Prices& prices, int kind, int count, int eaten);

// A hit landed here from another BBS, kept for its victim.
struct LeagueHit {
  int slot = 0;
  std::string real_name;  // the victim's, UTF-8
  std::string thrower, bbs;
  int hits = 0;
  int points = 0;
  bool operator==(const LeagueHit&) const = default;
};

std::string HitLine(const LeagueHit& h);
std::optional<LeagueHit> ParseHitLine(std::string_view line);
// What the victim reads, one line of the screen.
std::string HitNotice(const LeagueHit& h);
// Both with the player file held, so a hit and its notice go together.
void AppendLeagueHits(const std::vector<LeagueHit>& hits);
// Removes every notice of the slot (a slot's next player never sees its last
// one's) and returns them.
std::vector<LeagueHit> TakeLeagueHits(int slot);

// Seconds since 1970 by the door's clock.
int64_t EpochNow(Game& g);

void LeagueMenu(Game& g);
// At quit: the visit's throws recorded and written into binkd's outbound.
void SendLeagueThrows(Game& g);
// At the start of a visit: the notices of hits taken while away, once.
void ShowLeagueNotices(Game& g);

}  // namespace zolt
