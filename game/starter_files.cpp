/*
 * Builds, once, the list of default files for a game directory, each pairing a file name with its
 * text as CP437 bytes and CR LF line ends. Colour wraps a code in an ANSI select-graphic-rendition
 * sequence, and Lines joins the lines it is given, so each screen is a run of coloured lines. The
 * .ANS entries use escape sequences; the two .TXT entries are plain text with none.
 */
#include "game/starter_files.h"

#include <initializer_list>

namespace zolt {

namespace {

// The escape byte that opens every ANSI sequence built below.
const std::string kEsc = "\x1b";

// Colour("1;32") gives ESC [ 1;32 m; the code is passed through unchecked, so it must be a valid
// parameter list.
std::string Colour(const char* code) { return kEsc + "[" + code + "m"; }

// Every line gets CR LF, the last one included: Lines({"a", "b"}) is "a\r\nb\r\n", and an empty
// list gives an empty string.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace

// The function-local static is built on the first call only, thread-safely in C++11 and later, and
// lives until exit, so the returned reference stays valid and every caller sees the same vector.
const std::vector<StarterFile>& StarterFiles() {
  static const std::vector<StarterFile> files = {
      {"ZOLSCRN.ANS",
       Lines({Colour("0;1;33") + "",
              "            \xDC\xDC\xDC\xDC\xDC  \xDC\xDC\xDC\xDC  \xDC     \xDC\xDC\xDC\xDC\xDC",
              "               \xDC\xDF  \xDB  \xDB \xDB       \xDB",
              "             \xDC\xDF    \xDB  \xDB \xDB       \xDB",
              "            \xDF\xDF\xDF\xDF\xDF  \xDF\xDF\xDF\xDF  \xDF\xDF\xDF\xDF\xDF   \xDF",
              "",
              Colour("1;32") + "              The multi-player pie-throwing game",
              "",
              Colour("1;36") + "   Buy pies, throw them at the other players, eat a slice to make yourself",
              "   harder to hit, and try your luck with the coins.  Every hit takes points",
              "   from your target and gives them to you; every miss costs you points.",
              "",
              Colour("1;35") + "   You get an allowance each new day.  Damage you do reaches the other",
              "   players when you quit, so always leave with (Q)uit.",
              Colour("0")}),
      },
      {"ZOLNEW.ANS",
       // Whole screens of their own: the game shows them over the one before.
       Lines({"\x1b[2J\x1b[1;1H" + Colour("0;1;33"),
              "   Welcome to the pie fight, new player!",
              "",
              Colour("1;36") + "   Choose an alias: the name the other players will see and throw at.",
              "   It must be at least two characters and nobody else may have it.",
              "   Type QUIT to leave without joining.",
              "",
              Colour("1;32") + "   You start with 75 dollars: buy pies with (P), then (C)huck them!",
              Colour("0")})},
      {"ZOLRPT1.ANS",
       Lines({"\x1b[2J\x1b[1;1H" + Colour("0;1;33"),
              "   Daily report",
              "",
              Colour("1;36") + "   (D) today's activity      (S) the activity of a date you choose",
              "   (T) your throws this visit (N) the news from the sysop",
              "   (H) help on the game       (R) return to the main menu",
              Colour("0")})},
      {"ZOLNEWS.TXT",
       Lines({"", "  No news yet.  The sysop can put the game's news in ZOLNEWS.TXT.", ""})},
      {"ZOLHELP.TXT",
       Lines({"",
              "  The menu",
              "  (C)huck pie         throw pies at a player chosen by number or name",
              "  (E)at pie           eat one portion a day (10% to 40%): for the rest",
              "                      of the day you are that much harder to hit",
              "  (T)hree Pie Flip    bet dollars on a guess of one in three",
              "  (F)lip coin         bet dollars on heads or tails",
              "  (P)urchase pies     three kinds, each dearer and harder hitting",
              "  (S)ell Pies         sell pies back for dollars",
              "  (V)iew high scores  the players in order of score",
              "  (R)eport            the day's activity, news and this help",
              "  (N)ame change       a new alias for 400 dollars",
              "  (K)ill yourself     leave the game for good",
              "  (L)Score Sale       sell score points for dollars once a day",
              "  (Q)uit to BBS       save your visit and go back to the BBS",
              "",
              "  A player whose score falls below -10000 is out of the game.",
              ""})},
  };
  // Callers get a reference, not a copy, and the entries are const, so they cannot be changed
  // through it.
  return files;
}

}  // namespace zolt
