/*
 * Implements zoltadm's game commands: listing players, showing, setting and deleting one,
 * enrolling, the price settings, starting a new game and the bulletin. AddGameCommands registers
 * each with a CommandLine and binds its options to one shared Values object that the action
 * lambdas capture. CommandLine::Run parses the line and then calls the chosen action. Each action
 * opens PlayerFile with read or change access, finds a player through FindSlot, checks values
 * before any write, and reports on io.out. Refusal and BadUsage are thrown for the command line to
 * turn into exit statuses.
 */
#include "admin/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <istream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>

#include "admin/bulletin.h"
#include "admin/command_line.h"
#include "admin/fields.h"
#include "admin/game_dir.h"
#include "admin/league_commands.h"
#include "admin/roster.h"
#include "admin/text.h"
#include "core/text.h"
#include "game/league_play.h"

namespace admin {

// Off a terminal the question is never asked: the refusal text is thrown as a Refusal. On a
// terminal only "y" or "yes", in any case and with surrounding blanks trimmed, counts as consent.
// Anything else, including an empty line or end of input, prints that nothing changed and returns
// false.
bool Confirmed(Io& io, const std::string& question, const std::string& refusal) {
  if (!io.terminal) throw Refusal{refusal};
  io.out << question << std::flush;
  std::string answer;
  std::getline(io.in, answer);
  const std::string a = core::Lower(core::Trim(answer));
  if (a == "y" || a == "yes") return true;
  io.out << "Nothing was changed.\n";
  return false;
}

namespace {

// Builds the yymmdd form that LastDate is compared against in NoteSession and that --date takes.
// Each part is two zero-padded digits, so month 3 becomes "03"; the 16-byte buffer holds the six
// digits and the terminator.
std::string Today(const core::DateTime& now) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", now.year % 100, now.month, now.day);
  return buf;
}

// A slot is free only when its alias, with TrimTrailing's padding removed, is exactly NONE; this
// comparison is case-sensitive.
bool IsFree(const zolt::PlayerRecord& r) { return zolt::TrimTrailing(r.Alias) == "NONE"; }

// The stored fields are fixed-width and in CP437; these two helpers trim them and convert them to
// UTF-8 for output.
std::string AliasOf(const zolt::PlayerRecord& r) { return ToUtf8(zolt::TrimTrailing(r.Alias)); }

std::string NameOf(const zolt::PlayerRecord& r) { return ToUtf8(zolt::TrimTrailing(r.RealName)); }

// The slot a player is named by: the alias in any case, or slot:N.
int FindSlot(const Slots& slots, const std::string& typed, bool free_allowed = false) {
  // The "slot:" prefix is matched in any case, so "SLOT:7" works. A typed word shorter than five
  // characters simply fails the test and is looked up as an alias. A number that is not whole or
  // lies outside 1..kSlots is refused. A free slot is returned only when free_allowed is set, as
  // show sets it.
  if (core::Lower(typed.substr(0, 5)) == "slot:") {
    const std::optional<int64_t> n = ParseWhole(typed.substr(5));
    if (!n || *n < 1 || *n > zolt::kSlots) throw Refusal{"slot:N takes a slot from 1 to 60"};
    const int slot = static_cast<int>(*n);
    if (!free_allowed && IsFree(slots[slot]))
      throw Refusal{"slot " + std::to_string(slot) + " is free (zoltadm add enrols a player)"};
    return slot;
  }
  // The alias is converted to CP437 to compare with the stored bytes. If it cannot be converted,
  // the loop never runs and the alias is reported as unknown. Both sides are trimmed and
  // uppercased, and free slots are skipped, so typing "none" never matches a free slot.
  const std::optional<std::string> cp437 = FromUtf8(typed);
  std::vector<int> found;
  for (int slot = 1; cp437 && slot <= zolt::kSlots; ++slot)
    if (!IsFree(slots[slot]) &&
        core::Upper(zolt::TrimTrailing(slots[slot].Alias)) == core::Upper(zolt::TrimTrailing(*cp437)))
      found.push_back(slot);
  if (found.empty()) throw Refusal{"no player has the alias \"" + typed + "\" (zoltadm players lists them)"};
  // When several players share the alias, every match is named, e.g. "slot:4 or slot:9", so the
  // sysop can repeat the command with a slot number.
  if (found.size() > 1) {
    std::string which;
    for (const int slot : found) which += std::string(which.empty() ? "" : " or ") + "slot:" + std::to_string(slot);
    throw Refusal{"\"" + typed + "\" is the alias of " + std::to_string(found.size()) +
                  " players: name one of them as " + which};
  }
  return found[0];
}

// The alias and real name that no other player may share; only a changed
// one is checked, so a player whose alias an older game let another share
// can still be fixed (and renamed).
void CheckUnique(const Slots& slots, int mine, const zolt::PlayerRecord& was, const zolt::PlayerRecord& r) {
  // Aliases are compared without regard to case, while real names must match exactly. In Add,
  // `was` is a free record and `mine` is 0 when no slot is free, so the new alias and name are
  // checked against every occupied slot.
  const std::string alias = core::Upper(zolt::TrimTrailing(r.Alias));
  const std::string name = zolt::TrimTrailing(r.RealName);
  const bool new_alias = alias != core::Upper(zolt::TrimTrailing(was.Alias));
  const bool new_name = name != zolt::TrimTrailing(was.RealName);
  for (int slot = 1; slot <= zolt::kSlots; ++slot) {
    if (slot == mine || IsFree(slots[slot])) continue;
    if (new_alias && core::Upper(zolt::TrimTrailing(slots[slot].Alias)) == alias)
      throw Refusal{"alias: " + ToUtf8(alias) + " is already the alias of slot " + std::to_string(slot)};
    // The door finds a caller's slot by the real name: two slots with one
    // name would leave one of them unreachable.
    if (new_name && zolt::TrimTrailing(slots[slot].RealName) == name)
      throw Refusal{"realname: " + ToUtf8(name) + " already plays in slot " + std::to_string(slot)};
  }
}

// A visit in progress saves its whole record when it ends (the score merged
// with other changes, every other field its own), so say so whenever the
// player may be playing.
void NoteSession(Io& io, const zolt::PlayerRecord& r, const std::string& today, bool freed) {
  // Only a record whose LastDate equals today's yymmdd can belong to a visit in progress; for any
  // other record nothing is printed. `freed` picks the wording for delete rather than set.
  if (zolt::TrimTrailing(r.LastDate) != today) return;
  io.out << "Note: " << AliasOf(r) << " played today. If " << AliasOf(r) << " is playing now, the visit's save will "
         << (freed ? "put\nthe player back into the slot.\n"
                   : "add\nits own score change to yours and put back its own values of the other fields.\n");
}

// Rows follow ScoreOrder, and each Ranked supplies the listed position and the slot. Columns from
// index 2 onward are filled by name through FieldJson or FieldValue, so those entries of kColumns
// must be field names they know. The JSON form always prints an array, empty when there are no
// players, whereas the text form prints a message instead.
int Players(bool json, Io& io) {
  PlayerFile file(PlayerFile::Access::kRead);
  const Slots& slots = file.slots();
  const std::vector<Ranked> order = ScoreOrder(slots);
  static const char* const kColumns[] = {"position", "slot", "alias", "realname", "score", "money",
                                         "pies1", "pies2", "pies3", "eaten", "lastdate"};
  if (json) {
    Json list = Json::array();
    for (const Ranked& r : order) {
      Json row = {{"position", r.position}, {"slot", r.slot}};
      for (size_t k = 2; k < std::size(kColumns); ++k) row[kColumns[k]] = FieldJson(slots[r.slot], kColumns[k]);
      list.push_back(std::move(row));
    }
    io.out << JsonText(list);
    return kDone;
  }
  std::vector<std::vector<std::string>> rows;
  for (const Ranked& r : order) {
    std::vector<std::string> row = {std::to_string(r.position), std::to_string(r.slot)};
    for (size_t k = 2; k < std::size(kColumns); ++k) row.push_back(FieldValue(slots[r.slot], kColumns[k]));
    rows.push_back(row);
  }
  if (rows.empty()) {
    io.out << "No players yet.\n";
    return kDone;
  }
  const std::vector<std::string> heads = {"NBR", "SLOT", "ALIAS", "REAL NAME", "SCORE", "MONEY",
                                          "PIES1", "PIES2", "PIES3", "EATEN", "LAST"};
  // Widths start from the headings and grow to the widest cell. Cells are measured with Columns
  // rather than by byte count, because converted names may hold multi-byte UTF-8.
  std::vector<size_t> width;
  for (const std::string& h : heads) width.push_back(h.size());
  for (const auto& row : rows)
    for (size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], Columns(row[k]));
  auto print = [&](const std::vector<std::string>& row) {
    std::string line;
    for (size_t k = 0; k < row.size(); ++k) {
      // Alias, real name and last date are the text columns. Every other column is passed true to
      // Fit, as the numeric cells in Prices are.
      const bool text = k == 2 || k == 3 || k == 10;
      line += (k ? "  " : "") + Fit(row[k], width[k], !text);
    }
    // Trimming removes the last column's padding, so lines carry no trailing blanks.
    io.out << zolt::TrimTrailing(line) << "\n";
  };
  print(heads);
  for (const auto& row : rows) print(row);
  return kDone;
}

// Because free_allowed is true, slot:N reaches free slots too, and they are marked "(free)".
// Record bytes from offset 78 up to kRecordSize are rendered as two-digit hexadecimal separated by
// single spaces.
int Show(const std::string& alias, bool json, Io& io) {
  PlayerFile file(PlayerFile::Access::kRead);
  const int slot = FindSlot(file.slots(), alias, true);
  const zolt::PlayerRecord& r = file.slots()[slot];
  std::string hex;
  for (size_t i = 78; i < zolt::kRecordSize; ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", r.image[i]);
    hex += std::string(hex.empty() ? "" : " ") + buf;
  }
  if (json) {
    Json fields = {{"slot", slot}};
    for (const Field& f : Fields()) fields[f.name] = FieldJson(r, f.name);
    fields["reserved"] = hex;
    io.out << JsonText(fields);
    return kDone;
  }
  io.out << "slot       " << slot << (IsFree(r) ? " (free)" : "") << "\n";
  for (const Field& f : Fields()) io.out << Fit(f.name, 11) << FieldValue(r, f.name) << "\n";
  // Bytes 78 on carry nothing the game reads; shown so a sysop can see them.
  io.out << "reserved   bytes 78-127, kept as they are:\n";
  // Each byte takes three characters ("xx "), so a step of 75 prints 25 bytes per line. The length
  // of 74 drops the blank that would follow the last byte.
  for (size_t at = 0; at < hex.size(); at += 3 * 25) io.out << "           " << hex.substr(at, 3 * 25 - 1) << "\n";
  return kDone;
}

// Assignments are split at the first '=', field names are lower-cased, and duplicates such as
// "money=5 MONEY=6" are refused, all before the file is locked. Every change is applied to a copy,
// and uniqueness is checked after all of them, so a bad value or a clash throws before Write and
// nothing is written.
int Set(const std::string& alias, const std::vector<std::string>& assignments, Io& io) {
  std::vector<std::pair<std::string, std::string>> changes;
  for (const std::string& a : assignments) {
    const size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) throw Refusal{"\"" + a + "\" is not FIELD=VALUE"};
    const std::string field = core::Lower(a.substr(0, eq));
    for (const auto& [seen, v] : changes)
      if (seen == field) throw Refusal{field + ": given twice"};
    changes.emplace_back(field, a.substr(eq + 1));
  }
  const std::string today = Today(io.now);
  PlayerFile file(PlayerFile::Access::kChange);
  const int slot = FindSlot(file.slots(), alias);
  const zolt::PlayerRecord before = file.slots()[slot];
  zolt::PlayerRecord after = before;
  for (const auto& [field, value] : changes) SetField(after, field, value, today);
  CheckUnique(file.slots(), slot, before, after);
  // The report lists only fields whose shown value differs, e.g. "money 10 -> 25". Whether
  // anything is written is decided separately, by comparing the encoded records.
  std::string told;
  for (const auto& [field, value] : changes) {
    const std::string was = FieldValue(before, field), is = FieldValue(after, field);
    if (was != is) told += std::string(told.empty() ? "" : ", ") + field + " " + was + " -> " + is;
  }
  if (zolt::EncodePlayer(after) == zolt::EncodePlayer(before)) {
    io.out << AliasOf(before) << " (slot " << slot << "): nothing to change.\n";
    return kDone;
  }
  file.Write(slot, after);
  io.out << AliasOf(before) << " (slot " << slot << "): " << told << "\n";
  // The record as it was before the change is passed, because its LastDate tells whether the
  // player visited today.
  NoteSession(io, before, today, false);
  return kDone;
}

// The record is copied before the slot is overwritten with FreeRecord, because its alias and name
// are printed after the write.
int Delete(const std::string& alias, Io& io) {
  PlayerFile file(PlayerFile::Access::kChange);
  const int slot = FindSlot(file.slots(), alias);
  const zolt::PlayerRecord gone = file.slots()[slot];
  file.Write(slot, zolt::FreeRecord());
  io.out << "Freed slot " << slot << ": " << AliasOf(gone) << " (" << NameOf(gone) << ") is no longer in the game.\n";
  NoteSession(io, gone, Today(io.now), true);
  return kDone;
}

// The name and alias are checked before the lock is taken. When no slot is free, slot stays 0 and
// r starts from FreeRecord, so CheckUnique still runs and a clash is reported ahead of the "game
// is full" refusal.
int Add(const std::string& real_name, const std::string& typed_alias, Io& io) {
  const std::string name = CheckedRealName(real_name);
  const std::string alias = CheckedAlias(typed_alias);
  PlayerFile file(PlayerFile::Access::kChange);
  const Slots& slots = file.slots();
  // Enrolment's rule: the first slot whose alias is NONE, its other fields
  // kept as the free slot holds them.
  int slot = 0;
  for (int i = 1; i <= zolt::kSlots && slot == 0; ++i)
    if (IsFree(slots[i])) slot = i;
  zolt::PlayerRecord r = slot ? slots[slot] : zolt::FreeRecord();
  r.RealName = zolt::Padded(name, 30);
  r.Alias = zolt::Padded(alias, 20);
  CheckUnique(slots, slot, zolt::FreeRecord(), r);
  if (slot == 0) throw Refusal{"the game is full: all 60 slots have players"};
  r.LastDate = Today(io.now);
  // The gift a newcomer's first visit brings; a player enrolled today gets
  // no allowance until tomorrow, as in the game.
  r.Money = zolt::Clamp16(static_cast<int64_t>(r.Money) + 75);
  file.Write(slot, r);
  io.out << "Enrolled " << AliasOf(r) << " (" << NameOf(r) << ") in slot " << slot << " with " << r.Money
         << " dollars.\n";
  return kDone;
}

// The position of each name is the index into the array DecodeSettings returns: kSettingNames[k]
// names values[k].
const char* const kSettingNames[zolt::kSettingCount] = {"price1", "price2", "price3", "hit1", "hit2",
                                                         "hit3",   "miss1",  "miss2",  "miss3"};

// Each assignment must name one of the nine settings, in any case, and each name may appear only
// once. "default" in any case is stored as 0, and any other value must be a whole number from 0 to
// 32767. With no assignments, the settings are only read and shown.
int Prices(const std::vector<std::string>& assignments, Io& io) {
  std::map<int, int16_t> wanted;
  for (const std::string& a : assignments) {
    const size_t eq = a.find('=');
    if (eq == std::string::npos) throw Refusal{"\"" + a + "\" is not SETTING=VALUE"};
    const std::string name = core::Lower(a.substr(0, eq));
    const std::string value = a.substr(eq + 1);
    int index = -1;
    for (int k = 0; k < zolt::kSettingCount; ++k)
      if (name == kSettingNames[k]) index = k;
    if (index < 0) throw Refusal{"no setting called \"" + name + "\" (price1-3, hit1-3, miss1-3)"};
    if (wanted.count(index)) throw Refusal{name + ": given twice"};
    const std::optional<int64_t> n = core::Lower(value) == "default" ? 0 : ParseWhole(value);
    if (!n || *n < 0 || *n > 32767)
      throw Refusal{name + ": \"" + value + "\" is not default or a whole number from 0 to 32767"};
    wanted[index] = static_cast<int16_t>(*n);
  }
  // Held while the settings change, so two sysops' changes never cross.
  PlayerFile file(wanted.empty() ? PlayerFile::Access::kRead : PlayerFile::Access::kChange);
  const std::string old = ReadShared(zolt::kSettingsFile);
  std::string bytes = old;
  // A short or empty settings file is padded with zero bytes, so missing settings read as 0, which
  // means default. Bytes past the first record are kept, since only that record is copied back
  // into `bytes`.
  if (bytes.size() < zolt::kRecordSize) bytes.resize(zolt::kRecordSize, '\0');
  std::array<uint8_t, zolt::kRecordSize> record{};
  std::memcpy(record.data(), bytes.data(), record.size());
  std::array<int16_t, zolt::kSettingCount> values = zolt::DecodeSettings(record);
  for (const auto& [index, v] : wanted) values[static_cast<size_t>(index)] = v;
  if (!wanted.empty()) {
    zolt::EncodeSettings(values, record);
    std::memcpy(bytes.data(), record.data(), record.size());
    // The nodes read the settings without a lock: a new file renamed into
    // place is the only way they never see half of it.
    if (bytes != old) ReplaceFile(zolt::kSettingsFile, bytes);
  }
  io.out << "SETTING  STORED  IN FORCE\n";
  for (int k = 0; k < zolt::kSettingCount; ++k) {
    const int16_t v = values[static_cast<size_t>(k)];
    // A stored 0 means the setting's entry in kSettingDefaults is in force, so IN FORCE shows that
    // default and the line is marked "(default)".
    const int16_t used = v == 0 ? zolt::kSettingDefaults[static_cast<size_t>(k)] : v;
    io.out << Fit(kSettingNames[k], 7) << Fit(std::to_string(v), 8, true) << Fit(std::to_string(used), 10, true)
           << (v == 0 ? "  (default)" : "") << "\n";
  }
  return kDone;
}

// Any lstat failure other than ENOENT counts as existing, so a name that cannot be checked is
// never chosen for a copy. lstat does not follow links, so a dangling link also counts.
bool Exists(const std::string& name) {
  struct stat st {};
  return lstat(name.c_str(), &st) == 0 || errno != ENOENT;
}

// The players are counted for the question under a read lock that is released before asking, so
// the lock is not held while the sysop answers. They are counted again under the change lock
// before anything is removed.
int NewGame(bool yes, Io& io) {
  int players = 0;
  {
    PlayerFile file(PlayerFile::Access::kRead);
    for (int slot = 1; slot <= zolt::kSlots; ++slot) players += IsFree(file.slots()[slot]) ? 0 : 1;
  }
  if (!yes && !Confirmed(io,
                         "A new game removes all " + std::to_string(players) +
                             " players and empties ZOLLOG.DAT and ZOLTRAN.DAT (copies are kept);\n"
                             "the prices and the screens stay. Start a new game? [y/N] ",
                         "new-game removes every player: run it on a terminal to confirm, or give --yes"))
    return kRefused;
  // The player file, the activity log and the transfer file stay held in this order until the
  // function returns.
  PlayerFile file(PlayerFile::Access::kChange);
  HeldLog log(zolt::kLogFile);
  HeldLog transfers(zolt::kTransferFile);
  char day[16];
  std::snprintf(day, sizeof day, "%04d%02d%02d", io.now.year, io.now.month, io.now.day);
  // The kept copies never replace older ones: a second new game on one day
  // gets names of its own.
  std::string suffix;
  // The suffix is "-" plus yyyymmdd plus ".DAT", then "-2", "-3" and so on, until none of the
  // three names exists. The three copies therefore always share one suffix.
  for (int n = 1;; ++n) {
    suffix = std::string("-") + day + (n > 1 ? "-" + std::to_string(n) : "") + ".DAT";
    if (!Exists("ZOLPLAY" + suffix) && !Exists("ZOLLOG" + suffix) && !Exists("ZOLTRAN" + suffix)) break;
  }
  std::vector<std::string> kept;
  for (const auto& [name, bytes] : {std::pair<std::string, const std::string*>{"ZOLPLAY", &file.bytes()},
                                    {"ZOLLOG", &log.bytes()},
                                    {"ZOLTRAN", &transfers.bytes()}}) {
    // An empty file gets no copy and is left out of the Kept list.
    if (bytes->empty()) continue;
    ReplaceFile(name + suffix, *bytes);
    kept.push_back(name + suffix);
  }
  Slots free;
  for (int slot = 1; slot <= zolt::kSlots; ++slot) free[slot] = zolt::FreeRecord();
  players = 0;  // as the lock found them
  for (int slot = 1; slot <= zolt::kSlots; ++slot) players += IsFree(file.slots()[slot]) ? 0 : 1;
  // Every slot is made free before the hits file is removed and the logs are emptied.
  file.WriteAll(free);
  // Hits from other BBSes waiting to be told are for the players just
  // removed: a newcomer in the same slot must not hear of them.
  unlink(zolt::kLeagueHitsFile);
  log.Empty();
  transfers.Empty();
  io.out << "A new game has begun: " << players << " players removed, the activity log and the visits' lines emptied.\n";
  if (!kept.empty()) {
    io.out << "Kept:";
    for (const std::string& k : kept) io.out << " " << k;
    io.out << "\n";
  }
  return kDone;
}

// The high scores and the day's activity, as the bulletin shows them unless
// one of its options puts other content in their place.
std::string HighScores(BulletinFormat format, const std::string& date) {
  // The slots are copied and the lock is released before the day's log is read and the bulletin is
  // rendered.
  Slots slots;
  {
    PlayerFile file(PlayerFile::Access::kRead);
    slots = file.slots();
  }
  return RenderBulletin(GatherBulletin(slots, date, ReadDayLog(date)), format);
}

// A bad --format or --date throws BadUsage, which gives exit status 2. Without --date the day is
// today's yymmdd. The text comes from line.bulletin_text, which AddGameCommands sets to HighScores
// and which other registered commands may replace. With --out the file is replaced whole;
// otherwise the text goes to io.out.
int BulletinCommand(const std::string& format_name, const std::optional<std::string>& out,
                    const std::optional<std::string>& date_given, const CommandLine& line) {
  const std::optional<BulletinFormat> format = ParseBulletinFormat(format_name);
  if (!format) throw BadUsage{"--format is ansi, text, html or json"};
  const std::string date = date_given.value_or(Today(line.io.now));
  if (!IsDate(date)) throw BadUsage{"--date takes a date as yymmdd"};
  const std::string text = line.bulletin_text(*format, date);
  if (out) ReplaceFile(*out, text);
  else line.io.out << text;
  return kDone;
}

// A file named on the command line is where the sysop stands, not in -C's
// directory: made whole while the line is read, before the tool moves there.
std::string FromHere(std::string path) {
  // A relative path is prefixed with the current directory while the line is parsed. If getcwd
  // fails, the path stays relative; absolute and empty paths pass through unchanged.
  char cwd[PATH_MAX];
  if (!path.empty() && path[0] != '/' && getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  return path;
}

}  // namespace

// All of these commands share one Values object. Because the command line allows at most one
// subcommand, only the chosen command's options fill it. Each lambda holds the shared_ptr, so the
// values live as long as the actions.
void AddGameCommands(CommandLine& line) {
  using Access = CommandLine::Access;
  Io& io = line.io;
  // Values the options fill, alive as long as the actions that read them.
  struct Values {
    bool json = false, yes = false;
    std::string alias, name, format = "ansi";
    std::vector<std::string> assignments;
    std::optional<std::string> out, date;
  };
  auto v = std::make_shared<Values>();
  // With TakeLast, a repeated --format, --out or --date keeps its last value instead of being
  // rejected.
  const auto take_last = CLI::MultiOptionPolicy::TakeLast;

  CLI::App& players = line.Add("players", "the players in score order",
                               "The players in the order the game's high-score listing shows them, with "
                               "the number it shows, the slot and every field the sysop most often needs.",
                               Access::kRead, [v, &io] { return Players(v->json, io); });
  players.add_flag("--json", v->json, "an array of objects for scripts");

  CLI::App& show = line.Add("show", "every field of one player",
                            "Every field of one player, under the names set takes, and the bytes of the "
                            "record the game does not use, in hexadecimal.",
                            Access::kRead, [v, &io] { return Show(v->alias, v->json, io); });
  show.add_option("ALIAS", v->alias, "the player's alias, or slot:N")->required();
  show.add_flag("--json", v->json, "an object for scripts");

  CLI::App& set = line.Add(
      "set",
      "change fields: alias, realname, score, money, pies1, pies2, pies3, eaten, dead, lastdate, flip, "
      "threeflip, scoresold, bonus",
      "Changes fields of one player: alias (2 to 20 characters), realname (as the BBS names the user), score "
      "(-32768 to 32767), money, pies1, pies2, pies3 (0 to 32767), eaten (0, 10, 20, 30 or 40), dead (no, "
      "55 or yes), lastdate (yymmdd or today), flip and threeflip (Y or N), scoresold (0 or 1), bonus (0 to "
      "32767). Every value is checked before anything is written: one bad value changes nothing.",
      Access::kChange, [v, &io] { return Set(v->alias, v->assignments, io); });
  set.add_option("ALIAS", v->alias, "the player's alias, or slot:N")->required();
  set.add_option("FIELD=VALUE", v->assignments, "a field and its new value")->required();

  CLI::App& remove = line.Add("delete", "free the player's slot",
                              "Frees the player's slot: it then reads as a free slot does.", Access::kChange,
                              [v, &io] { return Delete(v->alias, io); });
  remove.add_option("ALIAS", v->alias, "the player's alias, or slot:N")->required();

  CLI::App& add = line.Add("add", "enrol a player as the game would",
                           "Enrols a player as the game does: the first free slot, the alias in capitals, "
                           "today's date and the newcomer's gift. The real name must be the BBS user's name "
                           "exactly, or the door enrols the caller again.",
                           Access::kChange, [v, &io] { return Add(v->name, v->alias, io); });
  add.add_option("REALNAME", v->name, "the BBS user's name")->required();
  add.add_option("ALIAS", v->alias, "the alias in the game")->required();

  CLI::App& prices = line.Add("prices", "show or change price1-3, hit1-3, miss1-3 (VALUE a number, or default)",
                              "Shows the nine settings of ZOLPRICE.DAT, stored and in force, after changing "
                              "the ones given: price1-3 (dollars a pie), hit1-3 (points a hit takes from the "
                              "target), miss1-3 (points a miss costs the thrower). A value is 0 to 32767, or "
                              "default.",
                              Access::kChange, [v, &io] { return Prices(v->assignments, io); });
  prices.add_option("SETTING=VALUE", v->assignments, "a setting and its new value");

  CLI::App& new_game = line.Add("new-game",
                                "remove every player, empty the logs (kept as dated copies); asks first unless "
                                "--yes",
                                "Removes every player and empties ZOLLOG.DAT and ZOLTRAN.DAT, keeping copies of "
                                "the three files beside them; the prices and the screens stay. On a terminal "
                                "it asks first; elsewhere it needs --yes.",
                                Access::kChange, [v, &io] { return NewGame(v->yes, io); });
  new_game.add_flag("--yes", v->yes, "do not ask");

  // The default bulletin content is set here, before the league commands are registered, so they
  // can find it in place.
  line.bulletin_text = HighScores;
  CLI::App& bulletin = line.Add(
      "bulletin", "the high scores and a day's activity",
      "The high-score list and a day's activity for the BBS: an ANSI screen or plain text in CP437 with CR LF "
      "line ends, a web page in UTF-8, or JSON for scripts.",
      Access::kRead, [v, &line] { return BulletinCommand(v->format, v->out, v->date, line); });
  bulletin.add_option("--format", v->format, "the form (ansi when not given)")
      ->type_name("ansi|text|html|json")
      ->multi_option_policy(take_last);
  bulletin.add_option("--out", v->out, "writes the file (whole, renamed into place) instead of standard output")
      ->type_name("FILE")
      ->transform(FromHere)
      ->multi_option_policy(take_last);
  bulletin.add_option("--date", v->date, "that day's activity instead of today's")
      ->type_name("YYMMDD")
      ->multi_option_policy(take_last);
}

// The game commands are registered before the league ones, and the overall help lists the commands
// in that order.
int Run(const std::vector<std::string>& args, Io& io) {
  CommandLine line(io);
  AddGameCommands(line);
  AddLeagueCommands(line);
  return line.Run(args);
}

}  // namespace admin
