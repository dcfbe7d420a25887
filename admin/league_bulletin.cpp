/*
 * Renders a league's standings as a bulletin in one of four forms. The two screen forms, with or
 * without ANSI colour, convert every text to the BBS's character set and set it in fixed columns
 * with CR LF line ends. The HTML form escapes the UTF-8 text into a table, and the JSON form adds
 * each standing's member field. All four take their rows from league::Standings and their heading
 * from the same title.
 */
#include "admin/league_bulletin.h"

#include "admin/json.h"
#include "admin/text.h"
#include "core/text.h"

namespace admin {

namespace {

// The game's listing colours: yellow places, green names, magenta heads.
const std::string kHead = "\x1b[0;1;35;40m", kPlace = "\x1b[0;1;33;40m", kName = "\x1b[0;1;32;40m";

// A league text in the BBS's character set; what the PC cannot show becomes '?'.
std::string Cp437(const std::string& utf8) {
  // The whole text is tried first. Only if that fails is it converted one character at a time, so
  // an unshowable character costs just itself.
  if (std::optional<std::string> t = FromUtf8(utf8)) return *t;
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the character's length: one byte below 0x80, two below 0xE0, three below
    // 0xF0, and four otherwise.
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out += FromUtf8(utf8.substr(i, len)).value_or("?");
    i += len;
  }
  return out;
}

std::string Title(const league::Config& c, const league::State& s) {
  // A league without a name is called by its number, for example "League 3: standings of season
  // 2".
  return (c.name.empty() ? "League " + std::to_string(c.league) : c.name) + ": standings of season " +
         std::to_string(s.season);
}

// Longer text is cut to the width. Shorter text is filled with blanks on the right, or on the left
// when `right` is set, so Pad("7", 6) gives "7" and five blanks.
std::string Pad(std::string text, size_t width, bool right = false) {
  if (text.size() >= width) return text.substr(0, width);
  return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

std::string Screen(const league::Config& c, const league::State& s, bool ansi) {
  auto colour = [&](const std::string& code) { return ansi ? code : std::string(); };
  // With ANSI, the screen is first reset and cleared and the cursor sent home. Plain text starts
  // at once.
  std::string out = ansi ? "\x1b[0m\x1b[2J\x1b[1;1H" : "";
  out += colour(kName) + Cp437(Title(c, s)) + "\r\n\r\n";
  out += colour(kHead) + "NBR   NAME                  BBS                           SCORE\r\n";
  const std::vector<league::Standing> rows = league::Standings(s, c);
  for (const league::Standing& r : rows)
    out += colour(kPlace) + Pad(std::to_string(r.position), 6) + colour(kName) + Pad(Cp437(r.alias), 22) +
           Pad(Cp437(r.bbs), 26) + Pad(core::NumberText(r.score), 9, true) + (r.alive ? "" : " dead") + "\r\n";
  // The title and heading are still shown when the hub has sent nothing.
  if (rows.empty()) out += colour(kName) + "No standings have come from the hub yet.\r\n";
  if (ansi) out += "\x1b[0m";
  return out;
}

std::string Html(const league::Config& c, const league::State& s) {
  const std::string title = HtmlEscape(Title(c, s));
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
      "</title>\n<style>\n"
      "body { background: #000; color: #aaa; font-family: monospace; }\n"
      "h1 { color: #5f5; font-size: 1.2em; }\n"
      "th { color: #f5f; text-align: left; padding-right: 2em; }\n"
      "td { color: #5f5; padding-right: 2em; }\n"
      "td.place { color: #ff5; text-align: right; }\n"
      "td.score { text-align: right; }\n"
      "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
  const std::vector<league::Standing> rows = league::Standings(s, c);
  // With no rows, the page ends after its heading and gets no table.
  if (rows.empty()) return out + "<p>No standings have come from the hub yet.</p>\n</body>\n</html>\n";
  out += "<table>\n<tr><th>NBR</th><th>NAME</th><th>BBS</th><th>SCORE</th></tr>\n";
  for (const league::Standing& r : rows)
    out += "<tr><td class=\"place\">" + std::to_string(r.position) + "</td><td>" + HtmlEscape(r.alias) +
           (r.alive ? "" : " (dead)") + "</td><td>" + HtmlEscape(r.bbs) + "</td><td class=\"score\">" +
           std::to_string(r.score) + "</td></tr>\n";
  return out + "</table>\n</body>\n</html>\n";
}

std::string JsonForm(const league::Config& c, const league::State& s) {
  Json rows = Json::array();
  for (const league::Standing& r : league::Standings(s, c))
    rows.push_back({{"position", r.position}, {"alias", r.alias}, {"bbs", r.bbs}, {"member", r.member},
                    {"score", r.score}, {"alive", r.alive}});
  // The keys are written in this order because the ordered JSON type keeps insertion order.
  return JsonText({{"league", c.league}, {"name", c.name}, {"season", s.season}, {"standings", rows}});
}

}  // namespace

std::string RenderLeagueBulletin(const league::Config& c, const league::State& s, BulletinFormat format) {
  switch (format) {
    case BulletinFormat::kAnsi: return Screen(c, s, true);
    case BulletinFormat::kText: return Screen(c, s, false);
    case BulletinFormat::kHtml: return Html(c, s);
    case BulletinFormat::kJson: return JsonForm(c, s);
  }
  // This is reached only for a value outside the four formats.
  return {};
}

}  // namespace admin
