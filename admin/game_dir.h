// The game directory's files as the sysop's tool uses them: always under the
// lock the nodes take, never created where the game has not made them, and
// never left half written.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/files.h"

namespace admin {

// A command refused: the sysop is told why and no file was changed.
struct Refusal {
  std::string message;
};

using Slots = std::array<zolt::PlayerRecord, zolt::kSlots + 1>;  // slots 1..60

// ZOLPLAY.DAT, read whole while holding the player-file lock, which stays
// held until this ends: shared for reading, exclusive for a change, so every
// change is one read-modify-write no node can interleave with.
class PlayerFile {
 public:
  enum class Access { kRead, kChange };
  explicit PlayerFile(Access access);  // throws Refusal
  ~PlayerFile();
  PlayerFile(const PlayerFile&) = delete;
  PlayerFile& operator=(const PlayerFile&) = delete;

  const Slots& slots() const { return slots_; }
  // The file's bytes as read.
  const std::string& bytes() const { return bytes_; }
  // Writes the slot in place, as the nodes do, and makes it durable.
  void Write(int slot, const zolt::PlayerRecord& r);
  // Every slot at once (a new game).
  void WriteAll(const Slots& all);

 private:
  int fd_ = -1;
  std::string bytes_;
  Slots slots_;
};

// The whole of a file (an empty string for a missing one) read under its own
// lock, shared; for files that only sit beside the player file.
std::string ReadShared(const char* name);

// A log beside the player file (ZOLLOG.DAT, ZOLTRAN.DAT) held under its own
// lock, exclusive, so it can be emptied while no node appends to it.
class HeldLog {
 public:
  explicit HeldLog(const char* name);  // a missing log is held as empty
  ~HeldLog();
  HeldLog(const HeldLog&) = delete;
  HeldLog& operator=(const HeldLog&) = delete;

  const std::string& bytes() const { return bytes_; }
  // Empties it in place: a node waiting for the lock then writes into the
  // emptied file, never into a file renamed away.
  void Empty();

 private:
  const char* name_;
  int fd_ = -1;
  std::string bytes_;
};

// The entries of one date in ZOLLOG.DAT (none when there is no log).
std::vector<zolt::DayLogEntry> ReadDayLog(const std::string& date);

// Replaces the file through a temporary file and a rename, keeping its mode.
void ReplaceFile(const std::string& path, const std::string& bytes);

// Describes errno for a message about `what`.
std::string Why(const std::string& what, int err);

}  // namespace admin
