// The high-score list and a day's activity as a bulletin for the BBS: an
// ANSI screen or plain text in CP437 for its bulletin menu, a small web page,
// or JSON for the sysop's own scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/game_dir.h"

namespace admin {

enum class BulletinFormat { kAnsi, kText, kHtml, kJson };

std::optional<BulletinFormat> ParseBulletinFormat(std::string_view name);

struct BulletinPlayer {
  int position = 0;
  std::string alias;  // CP437, trailing blanks removed
  int16_t score = 0;  // as the game's listing shows it
  std::string date;   // yymmdd of the latest visit
};

struct Bulletin {
  std::string date;  // the day whose activity is listed, yymmdd
  std::vector<BulletinPlayer> players;
  std::vector<zolt::DayLogEntry> day;
};

// The players as the game lists them and the day's log entries.
Bulletin GatherBulletin(const Slots& slots, const std::string& date,
                        const std::vector<zolt::DayLogEntry>& day);

std::string RenderBulletin(const Bulletin& b, BulletinFormat format);

}  // namespace admin
