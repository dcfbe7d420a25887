/*
 * Runs a board's side of the league exchange through binkd's directories. Board loads league.cfg
 * and state.json under an exclusive flock held for its lifetime, so runs never overlap, and every
 * function here takes a constructed Board. Save writes the state, carries a season change into
 * league.cfg and deletes kept copies no pending packet needs. Out builds due packets and resends,
 * saves, and only then queues files in the spool and flow files; In applies inbound packets, lands
 * their throws in the game, saves, and only then deletes them. Reset, RecordThrow and GetStatus
 * start a season on the hub, queue a local throw and summarise link health.
 */
#include "league/exchange.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core/clock.h"
#include "league/packet.h"
#include "league/spool.h"
#include "league/state_file.h"

namespace league {

namespace fs = std::filesystem;

namespace {

constexpr char kStateFile[] = "state.json";
constexpr char kKeptDir[] = "sent";

// e.g. season 3, member 2, sequence 17 gives "3-2-17.zlp", which lets Save match files to pending
// packets.
std::string KeptName(int season, int to, int64_t seq) {
  return std::to_string(season) + "-" + std::to_string(to) + "-" + std::to_string(seq) + ".zlp";
}

std::string Stamp(int64_t now) { return core::TimeStampText(now, "%Y-%m-%d %H:%M:%S", /*utc=*/true); }

// Puts a packet's file in the spool and lists it in the destination's flow
// file. False when binkd held the node busy: the file is taken back.
bool Queue(const Board& b, int to, const std::string& name, const std::string& bytes) {
  const Config& c = b.config();
  WriteWhole(c.spool, name, bytes);
  const std::string path = c.spool + "/" + name;
  const Member* m = c.Find(to);
  // The hub's members poll it, so what waits for them is held for their call.
  const Flavour flavour = c.IsHub() ? Flavour::kHold : Flavour::kNormal;
  // The flow path uses the member's address and this board's Zone(), so a member in another zone
  // goes to the zone-suffixed outbound.
  if (ListInFlow(FlowBase(c.outbound, c.Zone(), m->address), flavour, path)) return true;
  // On failure the spool copy is removed so nothing is left there without a flow entry.
  unlink(path.c_str());
  return false;
}

}  // namespace

Board::Board(const std::string& game_dir) : dir_(game_dir) {
  std::optional<Config> c = LoadConfig(game_dir);
  if (!c) throw std::runtime_error(game_dir + "/" + kConfigFile + " is missing: this game is in no league");
  config_ = *c;
  std::error_code ec;
  // Creates the league directory and its sent subdirectory together.
  fs::create_directories(Path(kKeptDir), ec);
  if (ec) throw std::runtime_error(Path(kKeptDir) + ": " + ec.message());
  const std::string lock = Path("lock");
  lock_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_ < 0) throw std::runtime_error(lock + ": " + std::error_code(errno, std::generic_category()).message());
  // Runs from cron and the door's quit take turns; each is short.
  while (flock(lock_, LOCK_EX) != 0)
    if (errno != EINTR) throw std::runtime_error(lock + ": " + std::error_code(errno, std::generic_category()).message());
  std::ifstream in(Path(kStateFile), std::ios::binary);
  if (in) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    state_ = StateFromText(text, config_);
  } else {
    // Without a state file the board starts in the season league.cfg names.
    state_.season = config_.season;
  }
}

Board::~Board() {
  if (lock_ >= 0) close(lock_);
}

std::string Board::Path(const std::string& name) const { return dir_ + "/" + kLeagueDir + "/" + name; }

void Board::Save() {
  WriteWhole(dir_ + "/" + kLeagueDir, kStateFile, StateText(state_), 0600);
  // A season change in the state, from Reset or a hub packet, is written into league.cfg through
  // WithSeason, so the sysop's other lines stay.
  if (state_.season != config_.season) {
    const std::string path = dir_ + "/" + kConfigFile;
    WriteWhole(dir_, kConfigFile, WithSeason(ReadWhole(path), state_.season), 0600);
    config_.season = state_.season;
  }
  // Kept files not matching a pending packet of the current season are deleted, those of earlier
  // seasons included; errors are swallowed by ec.
  std::set<std::string> kept;
  for (const auto& [to, l] : state_.links)
    for (const Pending& p : l.pending) kept.insert(KeptName(state_.season, to, p.seq));
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Path(kKeptDir), ec))
    if (!kept.count(e.path().filename().string())) fs::remove(e.path(), ec);
}

void Board::Log(int64_t now, const std::string& run, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += Stamp(now) + " " + run + ": " + line + "\n";
  // Each call appends its lines, all stamped with the same UTC time.
  std::ofstream(Path("league.log"), std::ios::app) << text;
}

Lines Out(Board& b, GameLink& game, int64_t now) {
  const Config& c = b.config();
  State& s = b.state();
  Lines lines;
  // Roster and, on the hub, board prices are folded into the state before PacketsDue builds
  // packets from it.
  TakeRoster(s, c, game.Roster(), now);
  if (c.IsHub()) TakeMemberList(s, c, game.BoardPrices());

  struct Outgoing {
    int to;
    int64_t seq;
    std::string name, bytes;
    bool again;
  };
  std::vector<Outgoing> files;
  RosterTexts rosters;
  for (const Packet& p : PacketsDue(s, c, now)) {
    const std::string bytes = WritePacket(p, *c.LinkKey(p.to), &rosters);
    // Only packets that need an acknowledgement keep a copy, which a resend reads back later.
    if (NeedsAck(p)) WriteWhole(b.Path(kKeptDir), KeptName(s.season, p.to, p.seq), bytes, 0600);
    files.push_back({p.to, p.seq, PacketName(c, s.season, p.to, p.seq, 1), bytes, false});
  }
  // Packets that waited too long for their acknowledgement go again under a
  // new name, unless binkd has not even taken them yet.
  struct Resend {
    int to;
    Pending* p;
  };
  // Pointers into pending are collected and used before the erase_if below, which would invalidate
  // them.
  std::vector<Resend> resends;
  for (auto& [to, l] : s.links)
    for (Pending& p : l.pending)
      if (now - p.written >= int64_t{c.resend_hours} * 3600 && !fs::exists(c.spool + "/" + p.name))
        resends.push_back({to, &p});
  for (Resend& r : resends) {
    const std::string kept = b.Path(kKeptDir) + "/" + KeptName(s.season, r.to, r.p->seq);
    if (!fs::exists(kept)) {
      lines.push_back("packet " + r.p->name + " is lost from " + kept + ": it cannot be sent again");
      r.p->seq = 0;  // forgotten below: waiting for it would only repeat this line
      continue;
    }
    ++r.p->tries;
    // The tries count goes into the name, so each resend is a new file.
    r.p->name = PacketName(c, s.season, r.to, r.p->seq, r.p->tries);
    r.p->written = now;
    files.push_back({r.to, r.p->seq, r.p->name, ReadWhole(kept), true});
  }
  for (auto& [to, l] : s.links) std::erase_if(l.pending, [](const Pending& p) { return p.seq == 0; });
  // The state goes first: a sequence number once written is never handed out
  // again, even when the run dies before its files are out.
  b.Save();
  bool busy = false;
  for (const Outgoing& f : files) {
    if (Queue(b, f.to, f.name, f.bytes)) {
      lines.push_back((f.again ? "queued again " : "queued ") + f.name + " for member " + std::to_string(f.to));
      continue;
    }
    busy = true;
    lines.push_back("binkd keeps member " + std::to_string(f.to) + " busy: " + f.name + " waits for the next run");
    // Sent again on the next run: no file, and due at once.
    Link& l = s.links[f.to];
    bool pending = false;
    for (Pending& q : l.pending)
      if (q.seq == f.seq) q.written = 0, pending = true;
    // A packet with no pending entry has no kept copy to resend, so only its link's ack_owed flag
    // is set for the next run.
    if (!pending) l.ack_owed = true;
  }
  // Saved again only when something stayed busy, to keep the zeroed write times and flags.
  if (busy) b.Save();
  if (lines.empty()) lines.push_back("nothing due");
  b.Log(now, "out", lines);
  return lines;
}

Lines In(Board& b, GameLink& game, int64_t now) {
  const Config& c = b.config();
  State& s = b.state();
  Lines lines;
  std::vector<std::string> done;
  std::vector<Throw> to_land;
  for (const std::string& path : PacketsIn(c.inbound)) {
    const std::string name = fs::path(path).filename().string();
    std::string bytes;
    try {
      bytes = ReadWhole(path);
    } catch (const std::exception& e) {
      lines.push_back(std::string("cannot read ") + e.what());
      continue;
    }
    // Built anew for each packet, since Receive of an earlier packet may have changed the state it
    // comes from.
    const PriceBook prices = CheckPrices(s, c);
    const ReadResult r = ReadPacket(bytes, c, &prices, s.season);
    std::string why = r.reason;
    Receipt receipt;
    if (r.packet) {
      receipt = Receive(s, c, *r.packet, now);
      // Packets of another season are treated like unreadable ones: they get a reason and are
      // moved aside.
      if (receipt.taken == Taken::kOldSeason)
        why = "of season " + std::to_string(r.packet->season) + ", before this season (" +
              std::to_string(s.season) + "): set aside";
      if (receipt.taken == Taken::kFutureSeason)
        why = "of season " + std::to_string(r.packet->season) + ", which the hub has not begun (it is in season " +
              std::to_string(s.season) + ")";
    }
    if (!why.empty()) {
      // Moving a bad packet out of the inbound stops it being read again while keeping it to look
      // at.
      const std::string to = MoveToBad(c.inbound, path);
      lines.push_back("bad " + name + ": " + why + " (moved to " + to + ")");
      continue;
    }
    if (receipt.new_season) lines.push_back("season " + std::to_string(s.season) + " begins: the hub started it");
    lines.push_back((receipt.taken == Taken::kDuplicate ? "again " : "took ") + name + " from member " +
                    std::to_string(r.packet->from) + " (packet " + std::to_string(r.packet->seq) + ")");
    for (const std::string& note : receipt.notes) lines.push_back("  " + note);
    to_land.insert(to_land.end(), receipt.to_land.begin(), receipt.to_land.end());
    done.push_back(path);
  }
  // Throws from all packets of this run are landed together, after every packet has been received.
  for (const std::string& line : LandThrows(s, c, game, to_land, now)) lines.push_back("  " + line);
  // Saved before the inbound is emptied: a run that dies in between finds
  // the packets again and knows them as seen.
  b.Save();
  // done holds only packets that were taken; bad ones were already moved.
  for (const std::string& path : done) unlink(path.c_str());
  if (lines.empty()) lines.push_back("no packets");
  b.Log(now, "in", lines);
  return lines;
}

Lines Reset(Board& b, int64_t now) {
  const Config& c = b.config();
  if (!c.IsHub()) throw std::runtime_error("only the hub starts a new season (this board is member " +
                                           std::to_string(c.me) + ", the hub is " + std::to_string(c.hub) + ")");
  State& s = b.state();
  StartSeason(s, c, s.season + 1);
  for (const Member& m : c.members)
    if (m.id != c.me) s.links[m.id].season_owed = true;
  b.Save();
  const Lines lines = {"season " + std::to_string(s.season) + " begins; league out tells every member"};
  b.Log(now, "reset", lines);
  return lines;
}

std::string RecordThrow(Board& b, GameLink& game, int thrower_slot, const Throw& t, int64_t now) {
  State& s = b.state();
  const Config& c = b.config();
  // Points are counted with the league's prices, which come with the hub's member list.
  if (s.members.version == 0) throw std::runtime_error("the hub's member list has not come yet: no throws before it");
  std::string thrower_name;
  // If no roster player has the slot, thrower_name stays empty.
  for (const LivePlayer& p : game.Roster())
    if (p.slot == thrower_slot) thrower_name = p.real_name;
  Throw w = t;
  w.thrower_id = PlayerId(s, c, thrower_slot, t.thrower_alias, thrower_name);
  w.time = now;
  const std::string id = QueueThrow(s, c, w);
  b.Save();
  b.Log(now, "throw", {id + ": " + w.thrower_alias + " at " + w.target_alias + " of member " +
                               std::to_string(w.target_member) + ", " + std::to_string(w.points) + " points"});
  return id;
}

Status GetStatus(Board& b, int64_t now) {
  const Config& c = b.config();
  State& s = b.state();
  Status st{c.league, c.name, s.season, c.me, c.hub, {}, 0, s.table_version, true};
  const int64_t resend = int64_t{c.resend_hours} * 3600;
  for (const Member& m : c.members) {
    MemberStatus ms;
    ms.id = m.id;
    ms.name = m.name;
    ms.address = AddressText(m.address);
    // Links run only between the hub and each member; a member's status for other boards comes
    // from the table alone.
    ms.link = m.id != c.me && (c.IsHub() || m.id == c.hub);
    if (const auto t = s.table.find(m.id); t != s.table.end()) {
      ms.players = static_cast<int>(t->second.players.size());
      ms.last_heard = t->second.time;
    }
    if (ms.link) {
      const auto l = s.links.find(m.id);
      // For a linked member the link's last_heard replaces the table time, and 0 when the link has
      // no state yet.
      ms.last_heard = 0;
      if (l != s.links.end()) {
        ms.last_heard = l->second.last_heard;
        ms.pending = static_cast<int>(l->second.pending.size());
        for (const Pending& p : l->second.pending)
          if (ms.oldest_pending == 0 || p.written < ms.oldest_pending) ms.oldest_pending = p.written;
      }
      // Checked in order: never heard, silent past the resend time (e.g. 49 hours with
      // resend_hours 48 gives "not heard from for 49 hours"), then the oldest pending packet
      // overdue.
      if (ms.last_heard == 0) ms.trouble = "never heard from";
      else if (now - ms.last_heard > resend) ms.trouble = "not heard from for " + std::to_string((now - ms.last_heard) / 3600) + " hours";
      else if (ms.pending > 0 && now - ms.oldest_pending >= resend) ms.trouble = "packets wait for acknowledgement past the resend time";
      ms.healthy = ms.trouble.empty();
      // Overall health depends only on linked members.
      st.healthy = st.healthy && ms.healthy;
    }
    st.members.push_back(ms);
  }
  std::string inbound = c.inbound;
  while (inbound.size() > 1 && inbound.back() == '/') inbound.pop_back();
  std::error_code ec;
  // The bad directory is a sibling of the inbound: "/srv/ftn/in/" gives "/srv/ftn/bad"; if it
  // cannot be read, ec leaves the count at 0.
  for (const auto& e : fs::directory_iterator(fs::path(inbound).parent_path() / "bad", ec)) {
    (void)e;
    ++st.bad;
  }
  return st;
}

}  // namespace league
