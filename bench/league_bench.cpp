// The league's exchange under load and its speed of news:
//   league_bench [--members N] [--players N] [--throws N]
// Tossing: a day of a busy league (by default 100 members, 60 players each,
// 10,000 throws) arrives at the hub as one packet per member, and the hub's
// `league in` takes them (check, relay, land its own players' damage); then
// its `league out` writes what goes back. The bytes a throw takes on the
// wire are printed. Convergence: on a smaller league in memory, the rounds
// (every board writes, the members poll, every board reads) from a throw to
// every board's table being equal, the damage included.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/files.h"
#include "game/league_link.h"
#include "league/exchange.h"
#include "league/spool.h"
#include "league/state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// These are the fixed prices every fake board reports and the hub publishes; ThrowAt computes its
// points from them.
const league::Prices kPrices = {2, 5, 8, 5, 10, 15, 2, 5, 7};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// An in-memory game. Its roster comes out in slot order from the map, and Land subtracts the full
// points and reports each throw as landed. at() throws on an unknown slot.
struct FakeGame : league::GameLink {
  std::map<int, league::LivePlayer> players;
  std::vector<league::LivePlayer> Roster() override {
    std::vector<league::LivePlayer> out;
    for (const auto& [slot, p] : players) out.push_back(p);
    return out;
  }
  league::Prices BoardPrices() override { return kPrices; }
  std::vector<league::Landed> Land(const std::vector<league::Damage>& damages) override {
    std::vector<league::Landed> out;
    for (const league::Damage& d : damages) {
      players.at(d.slot).score -= d.points;
      out.push_back({league::Landing::kLanded, d.points});
    }
    return out;
  }
};

// Member 1 is always the hub, and member N's address is node N of net 1 in zone 99. The keys map
// is shared across calls, so the hub and a member hold the same key for their link: the hub holds
// every key, a member only its own.
league::Config Config(int members, int me, std::map<int, league::Key>& keys, const std::string& ftn) {
  league::Config c;
  c.league = 7;
  c.name = "Bench League";
  c.me = me;
  c.hub = 1;
  for (int id = 1; id <= members; ++id) {
    c.members.push_back({id, *league::ParseAddress("99:1/" + std::to_string(id) + "@league"), "BBS " + std::to_string(id)});
    if (id != 1 && !keys.count(id)) keys[id] = league::FreshKey();
    if (id != 1 && (me == 1 || me == id)) c.keys[id] = keys[id];
  }
  c.outbound = ftn + "/out";
  c.inbound = ftn + "/in";
  c.spool = ftn + "/spool";
  return c;
}

// Each player starts at 1000 points, and member 3's slot 7 gets the alias "P3X7".
void Players(FakeGame& g, int count, int member) {
  for (int slot = 1; slot <= count; ++slot)
    g.players[slot] = {slot, "P" + std::to_string(member) + "X" + std::to_string(slot), "Player " + std::to_string(slot),
                       1000, 0, true};
}

// Every throw is kind 2 with a count of 10, and its points come from the bench prices and the
// hits.
league::Throw ThrowAt(int target_member, int target_slot, int hits) {
  league::Throw t;
  t.thrower_alias = "P";
  t.target_member = target_member;
  t.target_id = league::MakeId(target_member, target_slot);  // a board numbers its players from 1
  t.target_alias = "T";
  t.kind = 2;
  t.count = 10;
  t.hits = hits;
  t.points = league::ThrowPoints(kPrices, 2, hits);
  return t;
}

int Tossing(int members, int players, int throws) {
  const fs::path root = fs::temp_directory_path() / ("league_bench." + std::to_string(getpid()));
  const fs::path game = root / "hub", ftn = root / "ftn";
  for (const char* d : {"out", "in", "spool"}) fs::create_directories(ftn / d);
  std::string message;
  if (!zolt::InitGameDirectory(game, message)) {
    std::fprintf(stderr, "league_bench: %s\n", message.c_str());
    return 1;
  }
  const fs::path was = fs::current_path();
  fs::current_path(game);
  {
    zolt::PlayerFile file;
    // Only the first `players` slots are filled, never past the game's slot count.
    for (int slot = 1; slot <= players && slot <= zolt::kSlots; ++slot) {
      zolt::PlayerRecord r = file.Read(slot);
      r.Alias = zolt::Padded("HUB" + std::to_string(slot), 20);
      r.RealName = zolt::Padded("Hub Player " + std::to_string(slot), 30);
      r.Score = 1000;
      file.Write(slot, r);
    }
  }
  std::map<int, league::Key> keys;
  const league::Config hub = Config(members, 1, keys, ftn.string());
  league::WriteWhole(game.string(), league::kConfigFile, league::ConfigText(hub), 0600);
  {
    // The hub's own players get their league ids, 1.1 on, as a first run gives them.
    league::Board b(game.string());
    zolt::LeagueLink link;
    league::TakeRoster(b.state(), b.config(), link.Roster(), 0);
    league::TakeMemberList(b.state(), b.config(), kPrices);
    b.Save();
  }

  // Each member's day: its roster and its share of the throws, in one packet.
  std::mt19937 random(17);
  size_t wire = 0, roster_only = 0;
  int thrown = 0;
  for (int m = 2; m <= members; ++m) {
    const league::Config c = Config(members, m, keys, ftn.string());
    league::State s;
    FakeGame g;
    Players(g, players, m);
    league::TakeRoster(s, c, g.Roster(), 1765600000);
    s.members.version = 1;  // the hub's member list, as its first packet brings it
    s.members.prices = kPrices;
    // The throws are spread evenly and the first members take the remainder: 10000 throws over 99
    // members gives 101 each, and member 2 takes 102.
    const int share = throws / (members - 1) + (m - 2 < throws % (members - 1) ? 1 : 0);
    if (m == 2) {
      // The same packet without throws, for the bytes a throw adds.
      league::State bare = s;
      roster_only = league::WritePacket(league::PacketsDue(bare, c, 1765600000).at(0), c.keys.at(m)).size();
    }
    for (int k = 0; k < share; ++k) {
      // Drawing from the other members-1 ids and stepping past m means a member never targets
      // itself; for m=5 a draw of 5 becomes 6.
      int target = 1 + static_cast<int>(random() % static_cast<unsigned>(members - 1));
      if (target >= m) ++target;
      league::Throw t = ThrowAt(target, 1 + static_cast<int>(random() % static_cast<unsigned>(players)), 5);
      // The thrower is always the member's slot-1 player.
      t.thrower_id = league::PlayerId(s, c, 1, g.players[1].alias, g.players[1].real_name);
      t.thrower_alias = g.players[1].alias;
      league::QueueThrow(s, c, t);
      ++thrown;
    }
    // Only the first packet due is written: the member's one packet to the hub.
    const league::Packet p = league::PacketsDue(s, c, 1765600000).at(0);
    const std::string bytes = league::WritePacket(p, c.keys.at(m));
    if (m == 2) roster_only = (bytes.size() - roster_only) / static_cast<size_t>(std::max(share, 1));
    wire += bytes.size();
    league::WriteWhole((ftn / "in").string(), "m" + std::to_string(m) + ".zlp", bytes);
  }
  const size_t per_throw_up = roster_only;

  auto start = Clock::now();
  size_t lines = 0;
  {
    league::Board b(game.string());
    zolt::LeagueLink link;
    // Only the hub's `league in` is timed here, and the number of log lines it returned is kept
    // for the report.
    lines = league::In(b, link, 1765600100).size();
  }
  const double in_s = Seconds(start);
  start = Clock::now();
  {
    league::Board b(game.string());
    zolt::LeagueLink link;
    league::Out(b, link, 1765600200);
  }
  const double out_s = Seconds(start);
  size_t down = 0;
  // The spool size is the hub's traffic back to its members.
  for (const auto& e : fs::directory_iterator(ftn / "spool")) down += fs::file_size(e.path());
  fs::current_path(was);
  // Anything left in the inbound is a packet In did not take, which fails the goal just as a slow
  // run does.
  const bool left = !fs::is_empty(ftn / "in");
  fs::remove_all(root);

  std::printf("Tossing at the hub: %d members, %d players each, %d throws\n", members, players, thrown);
  std::printf("  league in (check, relay, land):  %.3f s  (%zu log lines)%s\n", in_s, lines,
              left ? "  PACKETS LEFT IN THE INBOUND" : "");
  std::printf("  league out (relays, table):      %.3f s\n", out_s);
  std::printf("  bytes up, members to hub:         %zu (%.0f a throw, all in)\n", wire,
              static_cast<double>(wire) / std::max(thrown, 1));
  std::printf("  bytes a throw adds to a packet:   %zu\n", per_throw_up);
  std::printf("  bytes down, hub to members:       %zu (the table of %d players included)\n", down, members * players);
  std::printf("  goal: league in under 1 s:        %s\n", in_s < 1.0 && !left ? "yes" : "no");
  // The exit status is 0 only when In ran under a second and left the inbound empty.
  return in_s < 1.0 && !left ? 0 : 1;
}

// In memory: the boards of a league and their packets, carried as binkd
// would carry them in one round.
int Convergence(int members, int players) {
  std::map<int, league::Key> keys;
  struct Node {
    league::Config c;
    league::State s;
    FakeGame g;
  };
  std::map<int, Node> nodes;
  for (int id = 1; id <= members; ++id) {
    nodes[id].c = Config(members, id, keys, "/nowhere");
    Players(nodes[id].g, players, id);
  }
  int64_t now = 1765600000;
  size_t bytes = 0;
  // In each round every board takes its roster, and the hub also takes its member list, before
  // every packet due is collected. Each packet is then sealed with the sender's link key and read
  // by the receiver. Throws are landed after all packets are read, and the clock moves on an hour.
  auto round = [&] {
    std::vector<league::Packet> all;
    for (auto& [id, n] : nodes) {
      league::TakeRoster(n.s, n.c, n.g.Roster(), now);
      if (n.c.IsHub()) league::TakeMemberList(n.s, n.c, kPrices);
      for (league::Packet& p : league::PacketsDue(n.s, n.c, now)) all.push_back(std::move(p));
    }
    std::map<int, std::vector<league::Throw>> land;
    for (const league::Packet& p : all) {
      Node& to = nodes[p.to];
      const std::string wire = league::WritePacket(p, *nodes[p.from].c.LinkKey(p.to));
      bytes += wire.size();
      const league::PriceBook prices = league::CheckPrices(to.s, to.c);
      const league::ReadResult r = league::ReadPacket(wire, to.c, &prices);
      // A refused packet ends the whole bench with status 1.
      if (!r.packet) {
        std::fprintf(stderr, "league_bench: refused: %s\n", r.reason.c_str());
        std::exit(1);
      }
      const league::Receipt got = league::Receive(to.s, to.c, *r.packet, now);
      land[p.to].insert(land[p.to].end(), got.to_land.begin(), got.to_land.end());
    }
    for (auto& [id, throws] : land) league::LandThrows(nodes[id].s, nodes[id].c, nodes[id].g, throws, now);
    now += 3600;
  };
  auto equal = [&] {
    for (const auto& [id, n] : nodes)
      if (n.s.table != nodes[1].s.table || n.s.table.size() != static_cast<size_t>(members)) return false;
    return true;
  };
  // The league settles for up to 10 rounds, then runs 3 more so that no packet is still in flight
  // before the timed throw.
  for (int i = 0; i < 10 && !equal(); ++i) round();
  for (int i = 0; i < 3; ++i) round();  // nothing in flight
  // A throw at member 2, at member 3's first player.
  league::Throw t = ThrowAt(3, 1, 7);
  Node& a = nodes[2];
  t.thrower_id = league::PlayerId(a.s, a.c, 1, a.g.players[1].alias, a.g.players[1].real_name);
  t.thrower_alias = a.g.players[1].alias;
  league::QueueThrow(a.s, a.c, t);
  // The target's score is taken before the throw, so landing is checked against the exact points.
  const int32_t before = nodes[3].g.players[1].score;
  bytes = 0;
  int rounds = 0;
  auto landed_everywhere = [&] {
    if (!equal()) return false;
    // The hub's table entry for member 3 is searched for the target's id.
    for (const league::PlayerEntry& p : nodes[1].s.table.at(3).players)
      if (p.id == t.target_id) return p.score == before - t.points;
    return false;
  };
  // The loop stops at 20 rounds even if the throw never lands, and the goal is at most 3.
  while (!landed_everywhere() && rounds < 20) {
    round();
    ++rounds;
  }
  std::printf("Convergence: %d members, %d players each, a throw at one member\n", members, players);
  std::printf("  rounds until every table is equal, the damage in it: %d (goal: at most 3)\n", rounds);
  std::printf("  bytes on the wire in those rounds:                   %zu\n", bytes);
  return rounds <= 3 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int members = 100, players = 60, throws = 10000;
  // Arguments are read in name and value pairs. Unknown names are ignored, a trailing lone
  // argument is skipped, and a non-numeric value reads as 0.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (a == "--members") members = v;
    else if (a == "--players") players = v;
    else if (a == "--throws") throws = v;
  }
  // The player count may not exceed the game's slot count.
  if (members < 3 || players < 1 || players > zolt::kSlots) {
    std::fprintf(stderr, "league_bench: at least 3 members, 1 to 60 players\n");
    return 2;
  }
  const int tossing = Tossing(members, players, throws);
  std::printf("\n");
  // Convergence always runs with 10 members, whatever --members says.
  const int convergence = Convergence(10, players);
  // The result is nonzero when either part missed its goal.
  return tossing || convergence;
}
