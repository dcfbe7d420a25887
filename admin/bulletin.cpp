/*
 * Turns the roster and one day's log into a bulletin, then renders it in one of four forms.
 * GatherBulletin copies each player ScoreOrder returns into a Bulletin, with its place, trimmed
 * alias, shown score and last date, and RenderBulletin picks a renderer by format. The ANSI and
 * plain-text forms share two steps: ScreenLines lays out lines of coloured pieces at fixed
 * columns, and Screen pads out to each column and adds colour escapes only for ANSI. The HTML and
 * JSON forms turn the CP437 text into UTF-8 instead, and every form lists the day's entries
 * through Listed.
 */
#include "admin/bulletin.h"

#include <algorithm>

#include "admin/json.h"
#include "admin/roster.h"
#include "admin/text.h"
#include "core/text.h"

namespace admin {

namespace {

// The colours of the game's listing.
constexpr int kLightGreen = 10;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;

// One run of text on a screen line, drawn in one PC colour number from the constants above.
struct Piece {
  int col;  // 1-based, as the game places its listing's columns
  int colour;
  std::string text;
};
using Line = std::vector<Piece>;

// Resets the attributes, then sets the foreground on a black background; colours 8 and up add
// bold. Yellow 14 gives 1; and 30 + kAnsi[6] = 33, light magenta 13 gives 35, and light green 10
// gives 32.
std::string AnsiColour(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return "\x1b[0;" + std::string(pc >= 8 ? "1;" : "") + std::to_string(30 + kAnsi[pc % 8]) + ";40m";
}

std::string Title() { return "ZOLT high scores"; }

std::string DayLine(const zolt::DayLogEntry& e) {
  // As the expected rows show, a non-negative damage comes with a leading blank, which gives "did
  // 35" but "did -5".
  return zolt::TrimTrailing(e.Thrower) + "  did " + core::NumberText(e.Damage) +
         " points worth of damage to " + zolt::TrimTrailing(e.Target);
}

// Entries as the game lists them: up to the first thrower "NONE".
std::vector<zolt::DayLogEntry> Listed(const std::vector<zolt::DayLogEntry>& day) {
  std::vector<zolt::DayLogEntry> out;
  for (const zolt::DayLogEntry& e : day) {
    // Entries after the first NONE thrower are never listed, even if they are real ones.
    if (zolt::TrimTrailing(e.Thrower) == "NONE") break;
    out.push_back(e);
  }
  return out;
}

std::vector<Line> ScreenLines(const Bulletin& b) {
  std::vector<Line> lines;
  lines.push_back({{1, kLightGreen, Title()}});
  lines.push_back({});
  // SCORE heads column 33, while the scores below it are placed at column 35.
  lines.push_back({{1, kLightMagenta, "NBR"}, {7, kLightMagenta, "NAME"}, {33, kLightMagenta, "SCORE"},
                   {50, kLightMagenta, "DATE"}});
  for (const BulletinPlayer& p : b.players)
    lines.push_back({{1, kYellow, core::NumberText(p.position)},
                     {7, kLightGreen, p.alias},
                     {35, kLightGreen, core::NumberText(p.score)},
                     {50, kLightGreen, p.date}});
  if (b.players.empty()) lines.push_back({{1, kLightGreen, "Nobody has joined the game yet."}});
  lines.push_back({});
  lines.push_back({{1, kYellow, "Activity of " + b.date}});
  const std::vector<zolt::DayLogEntry> day = Listed(b.day);
  for (const zolt::DayLogEntry& e : day) lines.push_back({{1, kLightMagenta, DayLine(e)}});
  if (day.empty()) lines.push_back({{1, kLightMagenta, "Nobody was hit that day."}});
  return lines;
}

// CP437 lines ended by CR LF, as the BBS shows its bulletin files.
std::string Screen(const Bulletin& b, bool ansi) {
  // ANSI opens by resetting the attributes, clearing the screen and moving the cursor to row 1,
  // column 1.
  std::string out = ansi ? "\x1b[0m\x1b[2J\x1b[1;1H" : "";
  for (const Line& line : ScreenLines(b)) {
    size_t col = 1;
    for (const Piece& p : line) {
      // col is the next free column. A piece further right is reached with blanks, and one that
      // would overlap simply follows the text before it. NBR at column 1 leaves col at 4, so NAME
      // at column 7 gets 3 blanks and leaves col at 11.
      if (p.col > static_cast<int>(col)) out += std::string(static_cast<size_t>(p.col) - col, ' ');
      if (ansi) out += AnsiColour(p.colour);
      out += p.text;
      col = std::max(col, static_cast<size_t>(p.col)) + p.text.size();
    }
    out += "\r\n";
  }
  // A final reset, so that what follows the bulletin is not drawn in the listing's last colour.
  if (ansi) out += "\x1b[0m";
  return out;
}

std::string Html(const Bulletin& b) {
  // Every text taken from the player or log records goes through h, while fixed labels and numbers
  // are written as they are.
  auto h = [](const std::string& cp437) { return HtmlEscape(ToUtf8(cp437)); };
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>" + Title() + "</title>\n"
      "<style>\n"
      "body { background: #000; color: #aaa; font-family: monospace; }\n"
      "h1 { color: #5f5; font-size: 1.2em; }\n"
      "h2 { color: #ff5; font-size: 1em; }\n"
      "th { color: #f5f; text-align: left; padding-right: 2em; }\n"
      "td { color: #5f5; padding-right: 2em; }\n"
      "td.place { color: #ff5; text-align: right; }\n"
      "td.score { text-align: right; }\n"
      "li { color: #f5f; }\n"
      "</style>\n</head>\n<body>\n<h1>" + Title() + "</h1>\n";
  if (b.players.empty()) {
    out += "<p>Nobody has joined the game yet.</p>\n";
  } else {
    out += "<table>\n<tr><th>NBR</th><th>NAME</th><th>SCORE</th><th>DATE</th></tr>\n";
    for (const BulletinPlayer& p : b.players)
      out += "<tr><td class=\"place\">" + std::to_string(p.position) + "</td><td>" + h(p.alias) +
             "</td><td class=\"score\">" + std::to_string(p.score) + "</td><td>" + h(p.date) + "</td></tr>\n";
    out += "</table>\n";
  }
  out += "<h2>Activity of " + h(b.date) + "</h2>\n";
  const std::vector<zolt::DayLogEntry> day = Listed(b.day);
  if (day.empty()) {
    out += "<p>Nobody was hit that day.</p>\n";
  } else {
    out += "<ul>\n";
    for (const zolt::DayLogEntry& e : day) out += "<li>" + h(DayLine(e)) + "</li>\n";
    out += "</ul>\n";
  }
  return out + "</body>\n</html>\n";
}

std::string JsonForm(const Bulletin& b) {
  // Names are turned into UTF-8 and the log's names are trimmed; JsonText turns the finished
  // object into text.
  Json players = Json::array();
  for (const BulletinPlayer& p : b.players)
    players.push_back({{"position", p.position}, {"alias", ToUtf8(p.alias)}, {"score", p.score},
                       {"lastdate", ToUtf8(p.date)}});
  Json activity = Json::array();
  for (const zolt::DayLogEntry& e : Listed(b.day))
    activity.push_back({{"thrower", ToUtf8(zolt::TrimTrailing(e.Thrower))},
                        {"target", ToUtf8(zolt::TrimTrailing(e.Target))},
                        {"damage", e.Damage}});
  return JsonText({{"date", ToUtf8(b.date)}, {"players", players}, {"activity", activity}});
}

}  // namespace

std::optional<BulletinFormat> ParseBulletinFormat(std::string_view name) {
  // Names match only exactly and in lowercase; any other name gives nullopt.
  if (name == "ansi") return BulletinFormat::kAnsi;
  if (name == "text") return BulletinFormat::kText;
  if (name == "html") return BulletinFormat::kHtml;
  if (name == "json") return BulletinFormat::kJson;
  return std::nullopt;
}

Bulletin GatherBulletin(const Slots& slots, const std::string& date,
                        const std::vector<zolt::DayLogEntry>& day) {
  Bulletin b;
  b.date = date;
  b.day = day;
  // Slots are indexed by the slot number that ScoreOrder gives back for each place.
  for (const Ranked& r : ScoreOrder(slots))
    b.players.push_back({r.position, zolt::TrimTrailing(slots[r.slot].Alias), r.shown_score,
                         zolt::TrimTrailing(slots[r.slot].LastDate)});
  return b;
}

std::string RenderBulletin(const Bulletin& b, BulletinFormat format) {
  switch (format) {
    case BulletinFormat::kAnsi: return Screen(b, true);
    case BulletinFormat::kText: return Screen(b, false);
    case BulletinFormat::kHtml: return Html(b);
    case BulletinFormat::kJson: return JsonForm(b);
  }
  // Reached only for a value outside the four formats, and gives an empty string.
  return {};
}

}  // namespace admin
