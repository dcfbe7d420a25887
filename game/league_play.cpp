/*
 * Runs the league side of a visit in the door. LeagueMenu reads one LeagueView and keeps it while
 * the menu stays open. The listings draw that view through Pager. ThrowAcross walks AskBbs and
 * then the Stage loop of AskTarget, AskPie and AskCount: each throw is rolled, counted into the
 * caller's record and taken off the target in the view, then queued as a league::Throw in
 * g.LeagueThrows under g.LeagueSeason. SendLeagueThrows hands that queue to the league board at
 * quit, while hits from other boards wait as tab-separated lines in kLeagueHitsFile until
 * TakeLeagueHits removes one slot's lines.
 */
#include "game/league_play.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <exception>
#include <functional>

#include "core/clock.h"
#include "core/cp437.h"
#include "core/text.h"
#include "game/commands.h"
#include "game/league_link.h"
#include "kit/display.h"
#include "kit/errors.h"
#include "kit/input.h"
#include "league/exchange.h"

namespace zolt {

namespace {

// Width of a name in the activity log. LeagueLogName fits alias, '@' and tag within it, so the
// alias gets 19 minus the tag's length.
constexpr int kLogName = 20;
// Most characters kept of the BBS's first word in a log name.
constexpr int kBbsTag = 8;
// A target whose score is below this is toast. AskTarget and AskPie refuse such a target, and
// AskCount pays the toast bonus when a throw takes a score under it.
constexpr int kToastLine = -10000;
// AskPie ends the throwing once the caller's own score is 25000 or more, that is above kScoreCap -
// 1.
constexpr int32_t kScoreCap = 25000;
// Row of a listing's first entry, under the header on row 3; Pager::Start returns to it.
constexpr int kFirstRow = 4;
constexpr int kPageEndRow = 19;  // 15 lines a page, as the high scores
// Columns a news row, a notice or a header line may take; longer news wraps at this width.
constexpr int kWidth = 79;

// What the league menu shows, read once as it opens (the league's lock is
// not held while the caller reads).
struct LeagueView {
  league::Config config;
  league::State state;
  // Each member's name, player count and last-heard time, as GetStatus gave them at EpochNow when
  // the menu opened.
  league::Status status;
};

// Cuts by bytes, so the width counts screen columns only for text already passed through
// ScreenText.
std::string Cut(const std::string& text, size_t width) { return text.size() > width ? text.substr(0, width) : text; }

// Month first, so ShowNews keeps its first five characters, "MM-DD".
std::string StampText(int64_t t) { return core::TimeStampText(t, "%m-%d-%Y %H:%M"); }

// A member missing from the status still gets a name: "BBS " and its number.
std::string BbsName(const LeagueView& v, int member) {
  for (const league::MemberStatus& m : v.status.members)
    if (m.id == member) return m.name;
  return "BBS " + std::to_string(member);
}

// The pages of a listing: a header redrawn on each, and the high scores'
// prompt between them. False when the caller quit.
struct Pager {
  Game& g;
  std::function<void()> header;
  // Row for the caller's next entry. The caller draws at it and then calls Next.
  int line = kFirstRow;

  // Clears to the title, redraws the header and goes back to kFirstRow.
  void Start() {
    ShowTitle(g);
    header();
    line = kFirstRow;
  }
  // Advances one row. On reaching kPageEndRow, that is after rows 4 to 18, it prompts; any answer
  // but Q, a timeout too, starts a fresh page. A listing of exactly 15 entries therefore prompts
  // once more before its own PressEnter.
  bool Next() {
    ++line;
    if (line < kPageEndRow) return true;
    kit::PromptInput(g.d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite,
                           .prompt = "Hit ENTER to continue or 'Q' to quit ", .promptFg = kit::kYellow,
                           .row = 22, .col = 20, .echo = 1});
    if (core::Upper(Answer(g)) == "Q") return false;
    Start();
    return true;
  }
};

// One row per entry of league::Standings, with "toast" after the score of a player who is not
// alive. A quit at the page prompt returns without the closing PressEnter.
void ShowStandings(Game& g, const LeagueView& v) {
  kit::Door& d = g.d;
  g.RedrawFlag = 'Y';
  Pager p{g, [&] {
            kit::ShowText(d, "NBR", {.fg = kit::kLightMagenta, .row = 3, .col = 1});
            kit::ShowText(d, "NAME", {.fg = kit::kLightMagenta, .row = 3, .col = 7});
            kit::ShowText(d, "BBS", {.fg = kit::kLightMagenta, .row = 3, .col = 29});
            kit::ShowText(d, "SCORE", {.fg = kit::kLightMagenta, .row = 3, .col = 62, .newline = 1});
          }};
  p.Start();
  for (const league::Standing& s : league::Standings(v.state, v.config)) {
    kit::ShowText(d, core::NumberText(s.position), {.fg = kit::kYellow, .row = p.line, .col = 1});
    kit::ShowText(d, ScreenText(s.alias), {.fg = kit::kLightGreen, .row = p.line, .col = 7});
    kit::ShowText(d, Cut(ScreenText(s.bbs), 30), {.fg = kit::kLightCyan, .row = p.line, .col = 29});
    kit::ShowText(d, core::NumberText(s.score) + (s.alive ? "" : "  toast"),
                  {.fg = kit::kLightGreen, .row = p.line, .col = 62, .newline = 1});
    if (!p.Next()) return;
  }
  kit::PressEnter(d);
}

void ShowMembers(Game& g, const LeagueView& v) {
  kit::Door& d = g.d;
  g.RedrawFlag = 'Y';
  Pager p{g, [&] {
            kit::ShowText(d, "BBS", {.fg = kit::kLightMagenta, .row = 3, .col = 1});
            kit::ShowText(d, "PLAYERS", {.fg = kit::kLightMagenta, .row = 3, .col = 38});
            kit::ShowText(d, "LAST HEARD FROM", {.fg = kit::kLightMagenta, .row = 3, .col = 50, .newline = 1});
          }};
  p.Start();
  for (const league::MemberStatus& m : v.status.members) {
    std::string heard = m.last_heard > 0 ? StampText(m.last_heard) : "never";
    // The own board has no last-heard time of its own, so this label replaces any time.
    if (m.id == v.config.me) heard = "this BBS";
    // The hub mark is added before the cut to 36 characters, so a long name can lose it.
    const std::string name = ScreenText(m.name) + (m.id == v.config.hub ? " (hub)" : "");
    kit::ShowText(d, Cut(name, 36), {.fg = kit::kLightGreen, .row = p.line, .col = 1});
    kit::ShowText(d, core::NumberText(m.players), {.fg = kit::kYellow, .row = p.line, .col = 38});
    kit::ShowText(d, heard, {.fg = kit::kLightCyan, .row = p.line, .col = 50, .newline = 1});
    if (!p.Next()) return;
  }
  kit::PressEnter(d);
}

void ShowNews(Game& g, const LeagueView& v) {
  kit::Door& d = g.d;
  g.RedrawFlag = 'Y';
  Pager p{g, [&] {
            kit::ShowText(d, "League news, the latest first",
                          {.fg = kit::kLightMagenta, .row = 3, .col = 1, .newline = 1});
          }};
  p.Start();
  // Reverse order, so the last element of news comes first.
  for (auto n = v.state.news.rbegin(); n != v.state.news.rend(); ++n) {
    std::string text = (n->time > 0 ? StampText(n->time).substr(0, 5) + " " : std::string()) + ScreenText(n->text);
    // A news line is longer than a row: it goes on in the next ones.
    while (!text.empty()) {
      kit::ShowText(d, Cut(text, kWidth), {.fg = kit::kLightCyan, .row = p.line, .col = 1, .newline = 1});
      // Continuation rows are indented by six spaces. A 100-character line shows 79 characters,
      // then six blanks and the remaining 21. Every row takes its own Next, so a page may break
      // inside one item.
      text = text.size() > kWidth ? "      " + text.substr(kWidth) : "";
      if (!p.Next()) return;
    }
  }
  kit::PressEnter(d);
}

// Stage B: the BBS to throw at; 0 when the caller quit. A few are listed
// above the prompt; a big league's are paged first, as the players are.
int AskBbs(Game& g, const LeagueView& v) {
  kit::Door& d = g.d;
  // Members other than this board, in status order. The number the caller types is a position in
  // this list plus one.
  std::vector<int> others;
  for (const league::MemberStatus& m : v.status.members)
    if (m.id != v.config.me) others.push_back(m.id);
  constexpr size_t kShownAbove = 9;  // rows 10 to 18
  // More than nine do not fit rows 10 to 18. They are paged first, and the prompt screen then
  // lists none of them.
  if (others.size() > kShownAbove) {
    Pager p{g, [&] {
              kit::ShowText(d, "NBR", {.fg = kit::kLightMagenta, .row = 3, .col = 1});
              kit::ShowText(d, "BBS", {.fg = kit::kLightMagenta, .row = 3, .col = 7, .newline = 1});
            }};
    p.Start();
    bool listed = true;
    for (size_t i = 0; i < others.size() && listed; ++i) {
      kit::ShowText(d, core::NumberText(static_cast<int32_t>(i + 1)), {.fg = kit::kYellow, .row = p.line, .col = 1});
      kit::ShowText(d, Cut(ScreenText(BbsName(v, others[i])), 60),
                    {.fg = kit::kLightGreen, .row = p.line, .col = 7, .newline = 1});
      listed = p.Next();
    }
    // After a quit at the page prompt, the prompt screen follows directly.
    if (listed) kit::PressEnter(d);
  }
  for (;;) {
    ShowTitle(g);
    ThrowStatusBlock(g);
    for (size_t i = 0; i < others.size() && others.size() <= kShownAbove; ++i) {
      const int row = 10 + static_cast<int>(i);
      kit::ShowText(d, core::NumberText(static_cast<int32_t>(i + 1)), {.fg = kit::kYellow, .row = row, .col = 1});
      kit::ShowText(d, Cut(ScreenText(BbsName(v, others[i])), 60),
                    {.fg = kit::kLightGreen, .row = row, .col = 7, .newline = 1});
    }
    kit::PromptInput(d, {.maxLen = 3, .timeout = 180, .echoFg = kit::kBrightWhite,
                         .prompt = "Enter BBS NUMBER (Q)uit  ", .promptFg = kit::kYellow, .row = 21, .col = 1,
                         .echo = 1});
    const std::string answer = Answer(g);
    if (core::Upper(answer) == "Q") return 0;
    const int32_t n = core::TextToNumber(answer);
    // Any other answer redraws and asks again; only Q leaves without a choice.
    if (n >= 1 && static_cast<size_t>(n) <= others.size()) return others[static_cast<size_t>(n - 1)];
  }
}

// Numbers the players from 1 in the order of `players`. AskTarget indexes the same vector, so a
// typed number finds the listed player.
void ShowBbsPlayers(Game& g, const std::string& bbs, const std::vector<league::PlayerEntry>& players) {
  kit::Door& d = g.d;
  Pager p{g, [&] {
            kit::ShowText(d, "NBR", {.fg = kit::kLightMagenta, .row = 3, .col = 1});
            kit::ShowText(d, "NAME", {.fg = kit::kLightMagenta, .row = 3, .col = 7});
            kit::ShowText(d, "SCORE", {.fg = kit::kLightMagenta, .row = 3, .col = 33});
            kit::ShowText(d, Cut("OF " + bbs, 30), {.fg = kit::kLightMagenta, .row = 3, .col = 50, .newline = 1});
          }};
  p.Start();
  for (size_t i = 0; i < players.size(); ++i) {
    const league::PlayerEntry& e = players[i];
    kit::ShowText(d, core::NumberText(static_cast<int32_t>(i + 1)), {.fg = kit::kYellow, .row = p.line, .col = 1});
    kit::ShowText(d, ScreenText(e.alias), {.fg = kit::kLightGreen, .row = p.line, .col = 7});
    kit::ShowText(d, core::NumberText(e.score), {.fg = kit::kLightGreen, .row = p.line, .col = 35, .newline = 1});
    if (!p.Next()) return;
  }
  kit::PressEnter(d);
}

// Steps of the throwing loop in ThrowAcross. Each step returns the next one, and kFinish ends the
// loop.
enum class Stage { kTarget, kPie, kCount, kFinish };

// The next stage after the error of g.ErrorCode, as the local menu goes on.
Stage Report(Game& g, Stage next) {
  ThrowErrorPrompt(g);
  return next;
}

// One throwing session at a BBS. member is its league id, players is the sorted copy from
// BbsPlayers, target is an index into players, and kind is the chosen pie, 1 to 3.
struct Aim {
  int member = 0;
  std::string bbs;  // in the PC character set
  std::vector<league::PlayerEntry> players;
  size_t target = 0;
  int kind = 0;
};

// A number in 1..league::kMaxPlayers picks a player by position, with error 1 when it is past the
// roster. Any other answer, numbers outside that range included, is a name search: each match is
// offered in turn, Y takes it, and Q or running out of matches goes back to the prompt without an
// error.
Stage AskTarget(Game& g, Aim& a) {
  kit::Door& d = g.d;
  g.ErrorCode = 0;
  const std::string answer = AskThrowQuestion(g, ThrowQuestion::kTarget);
  if (core::Upper(answer) == "Q") return Stage::kFinish;
  const int32_t number = core::TextToNumber(answer);
  if (number >= 1 && number <= league::kMaxPlayers) {
    if (static_cast<size_t>(number) > a.players.size()) {
      g.ErrorCode = 1;
      return Report(g, Stage::kTarget);
    }
    a.target = static_cast<size_t>(number - 1);
  } else {
    bool found = false;
    for (const size_t i : NameMatches(a.players, core::Upper(answer))) {
      const std::string yes = ConfirmTarget(g, ScreenText(a.players[i].alias));
      if (yes == "Y") {
        found = true;
        a.target = i;
        break;
      }
      if (yes == "Q") break;
    }
    if (!found) return Stage::kTarget;
  }
  const league::PlayerEntry& t = a.players[a.target];
  // Dead players and toast both get error 6, and the target prompt asks again.
  if (!t.alive || t.score < kToastLine) {
    g.ErrorCode = 6;
    return Report(g, Stage::kTarget);
  }
  kit::ShowText(d, "Your current target is " + ScreenText(t.alias) + " of " + Cut(a.bbs, 20),
                {.fg = kit::kLightCyan, .row = 11, .col = 30, .newline = 1});
  return Stage::kPie;
}

Stage AskPie(Game& g, Aim& a) {
  g.ErrorCode = 0;
  const std::string answer = AskThrowQuestion(g, ThrowQuestion::kPie);
  if (core::Upper(answer) == "Q") return Stage::kFinish;
  const int32_t kind = core::TextToNumber(answer);
  // Each of the three checks may set ErrorCode, and the last one set wins. A toast target (6) thus
  // outranks the score cap (7), which outranks a bad pie number (3).
  if (kind < 1 || kind > 3) g.ErrorCode = 3;
  if (g.me.Score > kScoreCap - 1) g.ErrorCode = 7;
  const league::PlayerEntry& t = a.players[a.target];
  // Checked again because throws earlier in the same session lower target.score.
  if (!t.alive || t.score < kToastLine) g.ErrorCode = 6;
  if (g.ErrorCode == 3) return Report(g, Stage::kPie);
  if (g.ErrorCode == 6) return Report(g, Stage::kTarget);
  if (g.ErrorCode == 7) return Report(g, Stage::kFinish);
  a.kind = kind;
  // Pies is indexed only after kind is known to be 1 to 3.
  if (g.me.Pies[kind] < 1) {
    g.ErrorCode = 4;
    return Report(g, Stage::kPie);
  }
  return Stage::kCount;
}

Stage AskCount(Game& g, LeagueView& v, Aim& a) {
  g.ErrorCode = 0;
  const std::string answer = AskThrowQuestion(g, ThrowQuestion::kCount);
  if (core::Upper(answer) == "Q") return Stage::kFinish;
  ThrowStatusBlock(g);
  league::PlayerEntry& target = a.players[a.target];
  // "*" throws every pie of the kind held and ends the session after that one roll.
  const bool throwAll = answer == "*";
  const int32_t count = throwAll ? g.me.Pies[a.kind] : core::TextToNumber(answer);
  // Zero, a negative or an unreadable count asks again without an error.
  if (count < 1) return Stage::kCount;
  if (g.me.Pies[a.kind] < count) {
    g.ErrorCode = 5;
    return Report(g, Stage::kCount);
  }

  const league::Prices& prices = v.state.members.prices;
  const Outcome o = RollLeaguePies(g, prices, a.kind, count, target.eaten);
  // The target's loss comes from the league's prices and the hits. CountThrow then counts the
  // throw into the caller's own record.
  const int points = league::ThrowPoints(prices, a.kind, o.Hits);
  CountThrow(g, a.kind, count, o);
  league::Throw t;
  t.thrower_alias = core::Cp437ToUtf8(TrimTrailing(g.me.Alias));
  t.target_member = a.member;
  t.target_id = target.id;
  t.target_alias = target.alias;
  t.kind = a.kind;
  t.count = count;
  t.hits = o.Hits;
  t.points = points;
  // The price version goes with the throw, so it is counted by the prices it was rolled with.
  t.prices = v.state.members.version;
  g.LeagueThrows.push_back(t);
  // Marks the season the queued throws were counted in. ThrowAcross refuses further throws, and
  // SendLeagueThrows skips these, once the league's season no longer matches.
  g.LeagueSeason = v.state.season;
  // The caller's view follows the throw as the target's BBS will land it.
  const bool toast = target.score - points < kToastLine;
  // LeagueMenu keeps the view for later sessions, so every roster entry with the target's id is
  // lowered, and a later session at the same BBS finds the lowered score. target is a copy held in
  // a.players, so it is lowered separately.
  for (auto& [member, roster] : v.state.table)
    for (league::PlayerEntry& p : roster.players)
      if (p.id == target.id) p.score -= points;
  target.score -= points;
  if (toast) ToastBonus(g);

  ShowThrowResult(g, o, points, target.eaten > 0);
  // Only throws that scored reach the activity log, under "ALIAS@TAG".
  if (points > 0) RecordLog(g, LeagueLogName(TrimTrailing(ScreenText(target.alias)), a.bbs), points);
  if (throwAll) return Stage::kFinish;
  ThrowStatusBlock(g);
  return Stage::kPie;
}

void ThrowAcross(Game& g, LeagueView& v) {
  kit::Door& d = g.d;
  if (v.state.members.version == 0 || (g.LeagueSeason != 0 && g.LeagueSeason != v.state.season)) {
    // Points are counted with the league's prices, which come with the hub's
    // member list; and a visit's throws all belong to one season.
    ShowTitle(g);
    kit::ShowText(d, "The league is not ready for throws yet: try again on your next visit.",
                  {.fg = kit::kLightRed, .row = 10, .col = 1, .newline = 1});
    kit::PressEnter(d);
    return;
  }
  Aim a;
  a.member = AskBbs(g, v);
  if (a.member == 0) return;
  a.bbs = ScreenText(BbsName(v, a.member));
  a.players = BbsPlayers(v.state, a.member);
  ShowBbsPlayers(g, a.bbs, a.players);
  ShowTitle(g);
  ThrowStatusBlock(g);
  kit::ShowText(d, Cut(" Throwing at the players of " + a.bbs, kWidth),
                {.fg = kit::kLightGreen, .row = 10, .col = 1, .newline = 1});
  // The heading is shown even for a BBS with no players; error 1 then ends the throw.
  if (a.players.empty()) {
    g.ErrorCode = 1;
    ThrowErrorPrompt(g);
    return;
  }
  Stage stage = Stage::kTarget;
  while (stage != Stage::kFinish) {
    switch (stage) {
      case Stage::kTarget: stage = AskTarget(g, a); break;
      case Stage::kPie: stage = AskPie(g, a); break;
      case Stage::kCount: stage = AskCount(g, v, a); break;
      case Stage::kFinish: break;
    }
  }
}

// Any exception while reading the board or its status is noted as a file access error, and no view
// is returned.
std::optional<LeagueView> LoadView(Game& g) {
  try {
    league::Board b(".");
    return LeagueView{b.config(), b.state(), league::GetStatus(b, EpochNow(g))};
  } catch (const std::exception&) {
    kit::NoteError(g.d, kit::kErrPathFileAccess, kit::kLocGame);
    return std::nullopt;
  }
}

}  // namespace

// Decodes UTF-8 by its lead byte and requires each continuation byte to have the form 10xxxxxx. A
// sequence that fails gives one '?' and advances a single byte, so two stray bytes give two '?'. A
// well-formed code point the PC character set lacks gives one '?' for the whole sequence.
std::string ScreenText(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = -1;
    char32_t cp = 0;
    if (lead < 0x80) extra = 0, cp = lead;
    else if ((lead & 0xE0) == 0xC0) extra = 1, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) extra = 2, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) extra = 3, cp = lead & 0x07;
    // The whole sequence must fit: i plus extra must still lie inside the text.
    bool good = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
    for (int k = 1; good && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      good = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    const std::optional<unsigned char> byte = good ? core::Cp437FromCodePoint(cp) : std::nullopt;
    out += byte ? static_cast<char>(*byte) : '?';
    i += good ? static_cast<size_t>(extra) + 1 : 1;
  }
  return out;
}

// The tag is the first run of letters and digits in the BBS's screen name, in capitals. Leading
// punctuation is skipped, and the first other byte after the run ends it; as the tests show, bytes
// above 0x7F end it too. For alias "ABCDEFGHIJKLMNOPQRST" at "Alpha BBS", the tag ALPHA is 5 long,
// so the alias is cut to 20 - 1 - 5 = 14: "ABCDEFGHIJKLMN@ALPHA".
std::string LeagueLogName(std::string_view alias, std::string_view bbs) {
  std::string tag;
  bool started = false;
  for (const char c : ScreenText(bbs)) {
    const bool word = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (!word && started) break;
    if (word) tag += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    started = started || word;
  }
  if (tag.empty()) tag = "BBS";
  tag = Cut(tag, kBbsTag);
  // Trailing blanks are dropped before the cut, so they take no room.
  return Cut(TrimTrailing(alias), kLogName - 1 - tag.size()) + "@" + tag;
}

// A member not in the table gives an empty list. Dead and toast players stay in. Equal scores go
// by alias in byte order, and stable_sort keeps the table's order for full ties.
std::vector<league::PlayerEntry> BbsPlayers(const league::State& s, int member) {
  std::vector<league::PlayerEntry> out;
  if (const auto r = s.table.find(member); r != s.table.end()) out = r->second.players;
  std::stable_sort(out.begin(), out.end(), [](const league::PlayerEntry& a, const league::PlayerEntry& b) {
    return a.score != b.score ? a.score > b.score : a.alias < b.alias;
  });
  return out;
}

// search is matched as given against the alias in capitals, so callers pass it in capitals. An
// empty search matches every player.
std::vector<size_t> NameMatches(const std::vector<league::PlayerEntry>& players, const std::string& search) {
  std::vector<size_t> out;
  for (size_t i = 0; i < players.size(); ++i)
    if (core::Upper(ScreenText(players[i].alias)).find(search) != std::string::npos) out.push_back(i);
  return out;
}

Outcome RollLeaguePies(Game& g, const league::Prices& prices, int kind, int count, int eaten) {
  // r is Rnd(g) times 100, truncated, plus one. A throw hits when r is at most 70 minus eaten, so
  // eaten 70 or more gives no hits and eaten 0 gives about seven in ten.
  const int hitChance = 70 - eaten;
  Outcome o;
  for (int n = 0; n < count; ++n) {
    const int r = static_cast<int>(Rnd(g) * 100) + 1;
    if (r <= hitChance)
      ++o.Hits;
    else
      ++o.Misses;
  }
  // Prices hold each kind's damage per hit at indices 3 to 5 and per miss at 6 to 8. Kind 2 with
  // {2,5,8,5,10,15,2,5,7} reads prices[4] = 10 per hit and prices[7] = 5 per miss.
  o.TargetDamage = static_cast<int64_t>(o.Hits) * prices[static_cast<size_t>(3 + kind - 1)];
  o.OwnDamage = static_cast<int64_t>(o.Misses) * prices[static_cast<size_t>(6 + kind - 1)];
  return o;
}

std::string HitLine(const LeagueHit& h) {
  // Tabs inside a field become spaces, so the line keeps exactly six fields for ParseHitLine.
  const auto field = [](std::string s) {
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
  };
  return std::to_string(h.slot) + "\t" + field(h.real_name) + "\t" + field(h.thrower) + "\t" + field(h.bbs) + "\t" +
         std::to_string(h.hits) + "\t" + std::to_string(h.points);
}

std::optional<LeagueHit> ParseHitLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  std::vector<std::string> f;
  size_t at = 0;
  // Splits at every tab, so an empty line is one field and gets refused.
  for (;;) {
    const size_t tab = line.find('\t', at);
    f.emplace_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  if (f.size() != 6) return std::nullopt;
  const auto number = [](const std::string& s) -> std::optional<int> {
    // Only one to nine digits are allowed: no sign, and the value always fits in an int.
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    return std::stoi(s);
  };
  const auto slot = number(f[0]), hits = number(f[4]), points = number(f[5]);
  // A slot outside 1..kSlots is refused; the three texts are taken as they are.
  if (!slot || !hits || !points || *slot < 1 || *slot > kSlots) return std::nullopt;
  return LeagueHit{*slot, f[1], f[2], f[3], *hits, *points};
}

std::string HitNotice(const LeagueHit& h) {
  // The texts pass through ScreenText, so a control character such as a tab shows as '?'. The line
  // is cut to kWidth.
  return Cut(ScreenText(h.thrower) + " of " + ScreenText(h.bbs) + " hit you with " + std::to_string(h.hits) +
                 (h.hits == 1 ? " pie" : " pies") + " for " + std::to_string(h.points) + " points!",
             kWidth);
}

void AppendLeagueHits(const std::vector<LeagueHit>& hits) {
  for (const LeagueHit& h : hits) AppendLine(kLeagueHitsFile, HitLine(h));
}

// An absent file, or one that cannot be opened, gives no hits.
std::vector<LeagueHit> TakeLeagueHits(int slot) {
  const int fd = OpenExistingLocked(kLeagueHitsFile, true);
  if (fd < 0) return {};
  std::string text;
  char buf[4096];
  for (;;) {
    // Reads the whole file from offset 0, each read at the length read so far, retrying on EINTR.
    const ssize_t n = pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  std::vector<LeagueHit> taken;
  std::string kept;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    // Lines of this slot are taken, valid lines of other slots are kept with their line ends, and
    // lines ParseHitLine refuses are dropped.
    const std::optional<LeagueHit> h = ParseHitLine(line);
    if (h && h->slot == slot)
      taken.push_back(*h);
    else if (h)
      kept += line;
    at = end;
  }
  // The file is rewritten only when something was taken or dropped. It is emptied first and the
  // kept lines are written back from offset 0, so a second call for the slot finds nothing.
  if (!taken.empty() || kept.size() != text.size()) {
    bool ok = ftruncate(fd, 0) == 0;
    for (size_t done = 0; ok && done < kept.size();) {
      const ssize_t n = pwrite(fd, kept.data() + done, kept.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
  }
  close(fd);
  return taken;
}

int64_t EpochNow(Game& g) {
  const core::DateTime t = g.d.sys.Now();
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // -1 lets mktime decide daylight saving, so the door's clock is read as local time.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

// The view is read once. Throws lower its table, so later listings and throws in the same menu see
// them, but anything newer on the board waits for the next opening.
void LeagueMenu(Game& g) {
  kit::Door& d = g.d;
  g.RedrawFlag = 'Y';
  std::optional<LeagueView> v = LoadView(g);
  if (!v) {
    ShowTitle(g);
    kit::ShowText(d, "The league cannot be reached now: the sysop has been told.",
                  {.fg = kit::kLightRed, .row = 10, .col = 1, .newline = 1});
    kit::PressEnter(d);
    return;
  }
  for (;;) {
    ShowTitle(g);
    kit::ShowText(d, Cut(ScreenText(v->config.name), 60) + "   Season" + core::NumberText(v->state.season),
                  {.fg = kit::kLightCyan, .row = 2, .col = 1, .newline = 1});
    ThrowStatusBlock(g);
    kit::ShowText(d, " (S)tandings of the league", {.fg = kit::kLightGreen, .row = 10, .col = 1, .newline = 1});
    kit::ShowText(d, " (M)ember BBSes", {.fg = kit::kLightGreen, .row = 11, .col = 1, .newline = 1});
    kit::ShowText(d, " (N)ews of the league", {.fg = kit::kLightGreen, .row = 12, .col = 1, .newline = 1});
    kit::ShowText(d, " (C)huck a pie at another BBS", {.fg = kit::kLightMagenta, .row = 13, .col = 1, .newline = 1});
    kit::ShowText(d, " (R)eturn to main menu", {.fg = kit::kLightRed, .row = 14, .col = 1, .newline = 1});
    // autoEnter takes a single key as the command; any other key just redraws the menu.
    kit::PromptInput(d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite, .autoEnter = 1,
                         .prompt = "Enter command: ", .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
    const std::string command = core::Upper(Answer(g));
    if (command == "S") ShowStandings(g, *v);
    if (command == "M") ShowMembers(g, *v);
    if (command == "N") ShowNews(g, *v);
    if (command == "C") ThrowAcross(g, *v);
    if (command == "R") return;
  }
}

void SendLeagueThrows(Game& g) {
  if (g.LeagueThrows.empty()) return;
  const int64_t now = EpochNow(g);
  try {
    league::Board b(".");
    LeagueLink link;
    for (const league::Throw& t : g.LeagueThrows) {
      // Each throw's season is checked against the board as read now. A mismatched throw is logged
      // and skipped, and the rest are recorded under the caller's slot.
      if (b.state().season != g.LeagueSeason) {
        b.Log(now, "door",
              {"throw of " + t.thrower_alias + " at " + t.target_alias + " not sent: it was counted in season " +
               std::to_string(g.LeagueSeason) + ", which has ended"});
        continue;
      }
      league::RecordThrow(b, link, g.MySlot, t, now);
    }
    // Runs once, after all throws are recorded.
    league::Out(b, link, now);
  } catch (const std::exception&) {
    kit::NoteError(g.d, kit::kErrPathFileAccess, kit::kLocGame);
  }
  // The queue is emptied in every case, after an exception too.
  g.LeagueThrows.clear();
}

void ShowLeagueNotices(Game& g) {
  if (g.LeagueNotices.empty()) return;
  kit::Door& d = g.d;
  Pager p{g, [&] {
            kit::ShowText(d, "While you were away, players of other BBSes got you:",
                          {.fg = kit::kLightRed, .row = 3, .col = 1, .newline = 1});
          }};
  p.Start();
  bool quit = false;
  for (const std::string& n : g.LeagueNotices) {
    kit::ShowText(d, n, {.fg = kit::kLightCyan, .row = p.line, .col = 1, .newline = 1});
    if (!p.Next()) {
      quit = true;
      break;
    }
  }
  // Notices are cleared even when the caller quits the pages, so each one is shown only once.
  g.LeagueNotices.clear();
  if (!quit) kit::PressEnter(d);
}

}  // namespace zolt
