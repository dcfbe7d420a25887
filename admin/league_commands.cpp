/*
 * Implements zoltadm's `league` command group. AddLeagueCommands registers the subcommands with
 * CLI11. Each subcommand's parse callback records its own name in a shared string, and the group's
 * one callback dispatches on that name to Init, Check, Exchange, Status or Reset. Options and
 * flags land in a heap-held InitValues and a pair of bools; the bindings and the callback share
 * these, so they outlive AddLeagueCommands. Every command treats the current directory as the game
 * directory and reports failure by throwing Refusal or BadUsage. The same function also hooks
 * `bulletin --league` to render the league's standings.
 */
#include "admin/league_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>

#include "admin/game_dir.h"
#include "admin/json.h"
#include "admin/league_bulletin.h"
#include "admin/text.h"
#include "core/text.h"
#include "game/files.h"
#include "game/league_link.h"
#include "league/exchange.h"
#include "league/spool.h"

namespace admin {

namespace {

using Access = CommandLine::Access;

// A nonzero io.seconds replaces the clock, so one run sees a single fixed time throughout; zero
// means the system clock.
int64_t Now(const Io& io) { return io.seconds ? io.seconds : static_cast<int64_t>(std::time(nullptr)); }

// Only the existence of the player file in the current directory is tested, before any league work
// starts.
void NeedGame() {
  if (access(zolt::kPlayerFile, F_OK) != 0)
    throw Refusal{"no ZOLPLAY.DAT here: a league joins a game directory that zolt --init DIR prepared"};
}

// The game's file code reports a failure as the kit's error code.
template <typename F>
auto GameFiles(F f) {
  try {
    return f();
  } catch (const zolt::GameError& e) {
    // Only GameError is translated; any other exception passes through unchanged, and on success
    // the callable's own result is returned.
    throw Refusal{"the game's files failed (error " + std::to_string(e.code) + ")"};
  }
}

// A value of then at or below zero means nothing was ever heard. Otherwise the gap picks the unit:
// 90 gives "90 seconds ago", 5000 gives "83 minutes ago", 10000 gives "2 hours ago" and 300000
// gives "3 days ago". A then later than now prints "0 seconds ago".
std::string Ago(int64_t then, int64_t now) {
  if (then <= 0) return "never";
  const int64_t d = now - then;
  if (d < 120) return std::to_string(std::max<int64_t>(d, 0)) + " seconds ago";
  if (d < 7200) return std::to_string(d / 60) + " minutes ago";
  if (d < 3 * 86400) return std::to_string(d / 3600) + " hours ago";
  return std::to_string(d / 86400) + " days ago";
}

// binkd reads the flow files' paths from anywhere: a directory named on the
// command line is made absolute from where the sysop stands, before -C moves.
std::string Absolute(std::string path) {
  // A relative path is joined to the current directory and normalized; a trailing slash that
  // survives is then stripped, so "out/" becomes an absolute path ending in "out". A lone "/" is
  // kept as it is and an empty path stays empty.
  if (!path.empty() && path[0] != '/') path = (std::filesystem::current_path() / path).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void Print(Io& io, const league::Lines& lines) {
  for (const std::string& line : lines) io.out << line << "\n";
}

// These are the targets of `league init`'s options. The zone stays 0 when --zone is not given.
struct InitValues {
  int league = 0, me = 0, hub = 0, zone = 0, resend = league::kDefaultResendHours;
  std::string name, outbound, inbound, spool;
  std::vector<std::string> members, keys;
};

// The steps run in a fixed order: check for the game, refuse an existing league.cfg, copy the
// options, parse members and keys, make any missing keys, validate the whole configuration, write
// it, then print. Nothing is written unless every check has passed.
int Init(const InitValues& v, Io& io) {
  NeedGame();
  if (access(league::kConfigFile, F_OK) == 0)
    throw Refusal{std::string(league::kConfigFile) + " already exists: edit it, or move it away first"};
  league::Config c;
  c.league = v.league;
  c.name = v.name;
  c.me = v.me;
  c.hub = v.hub;
  c.outbound = v.outbound;
  c.outbound_zone = v.zone;
  c.inbound = v.inbound;
  c.spool = v.spool;
  c.resend_hours = v.resend;
  for (const std::string& m : v.members) {
    // The configuration's own member line reads it.
    const league::Parsed p = league::ParseConfig("member " + m + "\n");
    // The parser must yield exactly one member from the line; anything else, a malformed address
    // included, is a usage error.
    if (p.config.members.size() != 1) throw BadUsage{"--member takes \"ID ZONE:NET/NODE[.POINT][@DOMAIN] BBS NAME\""};
    c.members.push_back(p.config.members[0]);
  }
  for (const std::string& k : v.keys) {
    const size_t eq = k.find('=');
    // "--key 5=HEX" becomes the configuration line "key 5 HEX". Text with no '=' goes in
    // unchanged, and the parser rejects it or accepts it.
    const league::Parsed p = league::ParseConfig("key " + (eq == std::string::npos ? k : k.substr(0, eq) + " " + k.substr(eq + 1)) + "\n");
    if (p.config.keys.size() != 1) throw BadUsage{"--key takes ID=HEX, the key as 64 hexadecimal digits"};
    c.keys.insert(*p.config.keys.begin());
  }
  std::vector<int> fresh;
  for (const league::Member& m : c.members) {
    // A key is filed under the non-hub side of its link. The hub needs one for every other member,
    // while a member needs only the one under its own id. Keys already given by --key are kept,
    // and only the generated ones are listed in fresh.
    const bool needed = c.IsHub() ? m.id != c.me : m.id == c.me;
    if (needed && !c.keys.count(m.id)) {
      c.keys[m.id] = league::FreshKey();
      fresh.push_back(m.id);
    }
  }
  std::vector<std::string> problems = league::CheckConfig(c);
  // Every problem goes into one refusal joined by "; ", and league.cfg is not written.
  if (!problems.empty()) {
    std::string all = problems[0];
    for (size_t i = 1; i < problems.size(); ++i) all += "; " + problems[i];
    throw Refusal{all};
  }
  // The keys are the league's only defence against forged packets.
  league::WriteWhole(".", league::kConfigFile, league::ConfigText(c), 0600);
  const league::Member& me = *c.Find(c.me);
  io.out << "Wrote " << league::kConfigFile << ": " << me.name << " is member " << c.me << " of league " << c.league
         << (c.name.empty() ? "" : " (" + c.name + ")") << (c.IsHub() ? ", as its hub" : "") << ", season "
         << c.season << ".\n";
  if (!fresh.empty()) {
    io.out << "\nFresh keys, one a link; " << (c.IsHub() ? "give each member's sysop theirs" : "give it to the hub's sysop")
           << " by a safe way, never in a\npublic message. It goes in the other side's league.cfg as it stands here:\n";
    // The fresh keys are printed only here; afterwards they exist only in league.cfg.
    for (const int id : fresh) io.out << "  key " << id << " " << league::KeyHex(c.keys[id]) << "\n";
  }
  // An address with no domain gets "fidonet" in binkd's domain line.
  const std::string domain = me.address.domain.empty() ? "fidonet" : me.address.domain;
  io.out << "\nLines for binkd's configuration (/etc/binkd/binkd.cfg on Debian; PASSWORD: the\n"
            "session password agreed for the link):\n"
         << "  domain " << domain << " " << c.outbound << " " << c.Zone() << "\n"
         << "  address " << league::AddressText(me.address) << "\n"
         << "  inbound " << c.inbound << "\n";
  // The hub lists a node line for every other member, and a member lists only the hub.
  for (const league::Member& m : c.members) {
    if (m.id == c.me || (!c.IsHub() && m.id != c.hub)) continue;
    // The hub never calls: its members poll it and take what it holds.
    io.out << "  node " << league::AddressText(m.address) << (c.IsHub() ? " - PASSWORD" : " HOST:PORT PASSWORD")
           << "    # " << m.name << "\n";
  }
  // Directory problems do not fail init, because league.cfg is already written. They are printed
  // as remaining work, and the command still returns kDone.
  problems = league::CheckDirectories(c);
  if (!problems.empty()) {
    io.out << "\nStill to do before the first exchange:\n";
    for (const std::string& p : problems) io.out << "  " << p << "\n";
  }
  return kDone;
}

// Every source of trouble is collected before anything is reported: parse problems, configuration
// and directory checks, file permissions and the player file. Each is printed prefixed with the
// file name, and any one of them makes the result kRefused.
int Check(Io& io) {
  std::string text;
  try {
    text = league::ReadWhole(league::kConfigFile);
  } catch (const std::exception& e) {
    // errno is read after the failed read, and ENOENT adds the hint that this game is in no
    // league.
    throw Refusal{std::string(e.what()) + (errno == ENOENT ? " (this game is in no league)" : "")};
  }
  const league::Parsed p = league::ParseConfig(text);
  std::vector<std::string> problems = p.problems;
  for (const std::string& s : league::CheckConfig(p.config)) problems.push_back(s);
  for (const std::string& s : league::CheckDirectories(p.config)) problems.push_back(s);
  struct stat st {};
  // The mask 077 covers every group and other permission bit; for example, mode 0640 leaves 040
  // and is reported.
  if (stat(league::kConfigFile, &st) == 0 && (st.st_mode & 077) != 0)
    problems.push_back("other users may read the keys: chmod 600 league.cfg");
  if (access(zolt::kPlayerFile, F_OK) != 0) problems.push_back("no ZOLPLAY.DAT beside it: this is no game directory");
  for (const std::string& s : problems) io.out << league::kConfigFile << ": " << s << "\n";
  if (!problems.empty()) return kRefused;
  const league::Config& c = p.config;
  io.out << league::kConfigFile << " is sound: " << c.Find(c.me)->name << " is member " << c.me << " of league "
         << c.league << " (" << c.members.size() << " members" << (c.IsHub() ? ", this board the hub" : "")
         << "), season " << c.season << ".\n";
  return kDone;
}

// `in` runs league::In over binkd's inbound and `out` runs league::Out. Both use one Board on the
// current directory and a LeagueLink to the game's files, and the returned log lines are printed.
int Exchange(bool in, Io& io) {
  NeedGame();
  league::Board board(".");
  zolt::LeagueLink game;
  Print(io, GameFiles([&] { return in ? league::In(board, game, Now(io)) : league::Out(board, game, Now(io)); }));
  return kDone;
}

int Status(bool json, Io& io) {
  league::Board board(".");
  const int64_t now = Now(io);
  const league::Status st = league::GetStatus(board, now);
  // In the JSON output a last_heard of 0 becomes null, and the "waiting" field carries m.pending.
  if (json) {
    Json members = Json::array();
    for (const league::MemberStatus& m : st.members)
      members.push_back({{"id", m.id}, {"name", m.name}, {"address", m.address}, {"link", m.link},
                         {"last_heard", m.last_heard ? Json(m.last_heard) : Json(nullptr)},
                         {"waiting", m.pending}, {"players", m.players}, {"healthy", m.healthy},
                         {"trouble", m.trouble}});
    io.out << JsonText({{"league", st.league}, {"name", st.name}, {"season", st.season}, {"me", st.me},
                        {"hub", st.hub}, {"healthy", st.healthy}, {"bad", st.bad},
                        {"table_version", st.table_version}, {"members", members}});
    return kDone;
  }
  io.out << "League " << st.league << (st.name.empty() ? "" : " (" + st.name + ")") << ", season " << st.season
         << ": this board is member " << st.me << (st.me == st.hub ? ", the hub" : ", the hub member " + std::to_string(st.hub))
         << ".\n";
  io.out << (st.healthy ? "Healthy: every link heard from lately, nothing overdue.\n"
                        : "NOT HEALTHY: see the lines marked below.\n");
  // The columns are padded with Fit. A name is cut to its first 21 bytes, so at least one blank
  // separates it from the address.
  io.out << "\n" << Fit("MEMBER", 7) << Fit("BBS", 22) << Fit("ADDRESS", 18) << Fit("LAST HEARD", 20) << Fit("WAITING", 9)
         << Fit("PLAYERS", 9) << "STATE\n";
  for (const league::MemberStatus& m : st.members) {
    // The state column shows "this board" for this board and "via the hub" for a member with no
    // direct link. Otherwise it shows "healthy" or the member's trouble text.
    const std::string state = m.id == st.me ? "this board" : !m.link ? "via the hub" : m.healthy ? "healthy" : m.trouble;
    // This board's own row shows "-" for last heard, and unlinked members show "-" for waiting.
    io.out << Fit(std::to_string(m.id), 7) << Fit(m.name.substr(0, 21), 22) << Fit(m.address, 18)
           << Fit(m.id == st.me ? "-" : Ago(m.last_heard, now), 20) << Fit(m.link ? std::to_string(m.pending) : "-", 9)
           << Fit(std::to_string(m.players), 9) << state << "\n";
  }
  io.out << "\nBad packets set aside: " << st.bad << (st.bad ? " (see bad/ beside the inbound and league/league.log)" : "")
         << "\n";
  return kDone;
}

// Only the hub may reset. Without --yes the command needs Confirmed to return true; the prompt
// names the season that follows the current one.
int Reset(bool yes, Io& io) {
  NeedGame();
  league::Board board(".");
  if (!board.config().IsHub())
    throw Refusal{"only the hub starts a new season: this board is member " + std::to_string(board.config().me)};
  if (!yes && !Confirmed(io,
                         "Start season " + std::to_string(board.state().season + 1) +
                             " for every member? The league table empties; each board keeps its own game. [y/N] ",
                         "reset starts a new season for the whole league: run it on a terminal to confirm, or give "
                         "--yes"))
    return kRefused;
  Print(io, league::Reset(board, Now(io)));
  return kDone;
}

}  // namespace

void AddLeagueCommands(CommandLine& line) {
  Io& io = line.io;
  // CLI11 writes option values through the bound references when it parses. Holding them in
  // shared_ptrs captured by the callbacks keeps that storage alive after this function returns.
  auto v = std::make_shared<InitValues>();
  auto flags = std::make_shared<std::pair<bool, bool>>();  // --json, --yes
  auto chosen = std::make_shared<std::string>();

  CLI::App& group = line.Add(
      "league", "the league between BBSes: init, check, out, in, status, reset",
      "The game's league with other BBSes, whose packets binkd carries: league.cfg in the game directory says "
      "which league, its members and binkd's directories. A game directory without it is in no league.",
      Access::kChange, [chosen, v, flags, &io]() -> int {
        if (*chosen == "init") return Init(*v, io);
        if (*chosen == "check") return Check(io);
        if (*chosen == "out") return Exchange(false, io);
        if (*chosen == "in") return Exchange(true, io);
        if (*chosen == "status") return Status(flags->first, io);
        if (*chosen == "reset") return Reset(flags->second, io);
        throw BadUsage{"league needs a command: init, check, out, in, status or reset"};
      });
  // No subcommand or at most one is accepted. With none given, the group callback throws its own
  // usage message.
  group.require_subcommand(0, 1);
  // Options a subcommand does not know are passed up to its parent to parse.
  group.fallthrough();
  auto sub = [&](const std::string& name, const std::string& summary, const std::string& details) -> CLI::App& {
    CLI::App* c = group.add_subcommand(name, summary);
    c->footer(details);
    c->fallthrough();
    // This records which subcommand was parsed, and the group callback dispatches on that name.
    c->parse_complete_callback([chosen, name] { *chosen = name; });
    return *c;
  };

  CLI::App& init = sub("init", "write league.cfg, with fresh keys and the lines for binkd's configuration",
                       "Writes league.cfg for this game directory (readable by its owner only): the league, this "
                       "board's member id, the hub's, every member, and binkd's directories. The keys of the links "
                       "that are not given are made fresh and shown once, to hand to the other side's sysop. "
                       "Prints the lines binkd's configuration needs.");
  init.add_option("--league", v->league, "the league's number, the same on every board")->required();
  init.add_option("--name", v->name, "the league's name");
  init.add_option("--me", v->me, "this board's member id")->required();
  init.add_option("--hub", v->hub, "the hub's member id")->required();
  init.add_option("--member", v->members, "a member: \"ID ADDRESS BBS NAME\"; once per member, this board too")
      ->required()
      ->type_name("\"ID ADDRESS NAME\"");
  // The directories are made absolute at parse time, relative to the directory zoltadm was started
  // in.
  init.add_option("--outbound", v->outbound, "binkd's outbound (its domain line's directory)")->required()->transform(Absolute)->type_name("DIR");
  init.add_option("--zone", v->zone, "the zone of that outbound (this board's zone when not given)");
  init.add_option("--inbound", v->inbound, "binkd's secure inbound")->required()->transform(Absolute)->type_name("DIR");
  init.add_option("--spool", v->spool, "where packets wait for binkd, which must be allowed to delete them")
      ->required()->transform(Absolute)
      ->type_name("DIR");
  init.add_option("--key", v->keys, "a link's key given by the other side's sysop")->type_name("ID=HEX");
  init.add_option("--resend-hours", v->resend, "hours before a packet not acknowledged goes again (48)");

  sub("check", "tell what is wrong with league.cfg",
      "Reads league.cfg and tells every problem: settings, members listed twice, keys of the wrong size or "
      "missing, directories that are missing or that this user cannot use, and who else may read the keys. "
      "Exit status 1 when there is one.");
  sub("out", "write what is due into binkd's outbound",
      "Writes the packets due to binkd's outbound: this board's roster when it changed, throws and news "
      "waiting, acknowledgements of what came in, and packets to send again that waited too long for theirs. "
      "The hub also sends the league table and the member list.");
  sub("in", "read binkd's inbound: check, apply, acknowledge",
      "Reads the league's packets in binkd's inbound (known by their content, whatever binkd named them; other "
      "files there are left alone): checks each, applies it once, and lands throws on this board's players "
      "under the player-file lock. A refused packet goes to bad/ beside the inbound with a line in "
      "league/league.log saying why. The hub passes throws and news on to their boards.");
  CLI::App& status = sub("status", "members, what each last sent and when, packets waiting, bad packets",
                         "The league at a glance: every member, when this board last heard from it, packets "
                         "waiting for its acknowledgement, and the bad packets set aside.");
  status.add_flag("--json", flags->first, "an object for scripts");
  CLI::App& reset = sub("reset", "the hub only: a new season for the whole league",
                        "Starts a new season: the league table empties everywhere and packets of the old season "
                        "are set aside when they come; each board keeps its own game. The next league out tells "
                        "every member. Asks first on a terminal; elsewhere it needs --yes.");
  reset.add_flag("--yes", flags->second, "do not ask");

  // The bulletin shows the league's standings instead of the high scores.
  for (CLI::App* bulletin : line.app.get_subcommands([](const CLI::App* a) { return a->get_name() == "bulletin"; }))
    bulletin->add_flag_callback(
        "--league",
        [&line] {
          // The flag only swaps in a renderer, and the board is opened when the bulletin is
          // rendered. The renderer ignores its string argument.
          line.bulletin_text = [](BulletinFormat format, const std::string&) {
            league::Board board(".");
            return RenderLeagueBulletin(board.config(), board.state(), format);
          };
        },
        "the league's standings (every member's players) instead of this board's");
}

}  // namespace admin
