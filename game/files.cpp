/*
 * Reads and writes the game's fixed 128-byte records: little-endian 16- and 32-bit fields and
 * blank-padded text at fixed offsets. Decoding fills a PlayerRecord, and encoding writes it back
 * over the bytes first read. Shared files are opened under an open-file-description lock that
 * waits for other holders and lasts until the descriptor closes. PlayerFile and SlotFile therefore
 * hold the lock for their lifetime, and AppendLine holds it for one line. Failures become
 * GameError through Fail.
 */
#include "game/files.h"
#include "kit/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <limits>

#include "game/starter_files.h"
#include "kit/door.h"

namespace zolt {

namespace {

// Low byte first; the unsigned step makes bytes 0xFF 0xFF read as -1.
int16_t Get16(const std::array<uint8_t, kRecordSize>& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
}

// Each byte is widened to unsigned 32 bits before shifting, so byte 3 reaching the sign bit stays
// defined.
int32_t Get32(const std::array<uint8_t, kRecordSize>& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                              (static_cast<uint32_t>(b[at + 2]) << 16) |
                              (static_cast<uint32_t>(b[at + 3]) << 24));
}

void Put16(std::array<uint8_t, kRecordSize>& b, size_t at, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  b[at] = static_cast<uint8_t>(u & 0xFF);
  b[at + 1] = static_cast<uint8_t>(u >> 8);
}

void Put32(std::array<uint8_t, kRecordSize>& b, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

// Exactly width bytes, padding included; nothing is trimmed.
std::string GetText(const std::array<uint8_t, kRecordSize>& b, size_t at, size_t width) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), width);
}

// Longer text is cut to width, shorter is blank-padded, so neighbouring fields are never touched.
void PutText(std::array<uint8_t, kRecordSize>& b, size_t at, size_t width, std::string_view text) {
  const std::string padded = Padded(text, width);
  std::memcpy(b.data() + at, padded.data(), width);
}

[[noreturn]] void Fail(int err) { throw GameError{kit::ErrorCodeFromErrno(err)}; }

// Every node's read-modify-write group on a shared file runs under an
// exclusive lock on the whole file; an open file description lock is
// released when this descriptor closes.
// -1 with errno set on failure.
int TryOpenLocked(const char* name, int flags, short lock_type) {
  // With O_CREAT in flags a missing file is created with mode 0644.
  const int fd = open(name, flags | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  // A zeroed flock with start and length 0 covers the whole file, however far it grows.
  struct flock lock {};
  lock.l_type = lock_type;
  lock.l_whence = SEEK_SET;
  // Waits for other holders; an interrupted wait retries, and any other failure closes the
  // descriptor but keeps errno for the caller.
  while (fcntl(fd, F_OFD_SETLKW, &lock) == -1) {
    if (errno == EINTR) continue;
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

int OpenLocked(const char* name, int flags) {
  const int fd = TryOpenLocked(name, flags, F_WRLCK);
  if (fd < 0) Fail(errno);
  return fd;
}

// Slot n starts at byte (n-1)*128, so slot 3 starts at 256. Short reads are continued; at end of
// file the rest stays zero, so a slot past the end reads as all zeros.
std::array<uint8_t, kRecordSize> ReadSlotBytes(int fd, int slot) {
  std::array<uint8_t, kRecordSize> bytes{};
  if (slot < 1) throw GameError{kit::kErrBadRecordNumber};
  const off_t at = static_cast<off_t>(slot - 1) * kRecordSize;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    if (n == 0) break;  // past the end: zero bytes
    done += static_cast<size_t>(n);
  }
  return bytes;
}

void WriteSlotBytes(int fd, int slot, const std::array<uint8_t, kRecordSize>& bytes) {
  if (slot < 1) throw GameError{kit::kErrBadRecordNumber};
  const off_t at = static_cast<off_t>(slot - 1) * kRecordSize;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress is reported as ENOSPC, so the loop cannot spin.
    if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
}

}  // namespace

// "AB" at width 4 gives "AB  "; "ABCDE" gives "ABCD".
std::string Padded(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string TrimTrailing(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

// Saturates instead of wrapping: 70000 becomes 32767 and -70000 becomes -32768.
int16_t Clamp16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Layout: flag bytes 0 and 1, real name 2..31, alias 32..51, score 52..55, money 56, date 58..63,
// pies 64..69, then 16-bit values at 70, 72, 74 and 76. Bytes 78..127 live only in image.
PlayerRecord DecodePlayer(const std::array<uint8_t, kRecordSize>& b) {
  PlayerRecord r;
  r.image = b;
  r.FlipDone = static_cast<char>(b[0]);
  r.ThreeFlipDone = static_cast<char>(b[1]);
  r.RealName = GetText(b, 2, 30);
  r.Alias = GetText(b, 32, 20);
  r.Score = Get32(b, 52);
  r.Money = Get16(b, 56);
  r.LastDate = GetText(b, 58, 6);
  for (int k = 1; k <= 3; ++k) r.Pies[k] = Get16(b, 64 + 2 * (k - 1));
  r.EatenPercent = Get16(b, 70);
  r.ScoreSold = Get16(b, 72);
  r.DeadMark = Get16(b, 74);
  r.AllowanceBonus = Get16(b, 76);
  return r;
}

std::array<uint8_t, kRecordSize> EncodePlayer(const PlayerRecord& r) {
  // Starting from image keeps the uninterpreted bytes as they were read.
  std::array<uint8_t, kRecordSize> b = r.image;
  b[0] = static_cast<uint8_t>(r.FlipDone);
  b[1] = static_cast<uint8_t>(r.ThreeFlipDone);
  PutText(b, 2, 30, r.RealName);
  PutText(b, 32, 20, r.Alias);
  Put32(b, 52, r.Score);
  Put16(b, 56, r.Money);
  PutText(b, 58, 6, r.LastDate);
  for (int k = 1; k <= 3; ++k) Put16(b, 64 + 2 * (k - 1), r.Pies[k]);
  Put16(b, 70, r.EatenPercent);
  Put16(b, 72, r.ScoreSold);
  Put16(b, 74, r.DeadMark);
  Put16(b, 76, r.AllowanceBonus);
  return b;
}

// A NONE alias marks the slot free for enrolment and the roster; image is filled so the record
// encodes complete.
PlayerRecord FreeRecord() {
  PlayerRecord r;
  r.RealName = Padded("NONE", 30);
  r.Alias = Padded("NONE", 20);
  r.image = EncodePlayer(r);
  return r;
}

std::array<int16_t, kSettingCount> DecodeSettings(const std::array<uint8_t, kRecordSize>& record) {
  std::array<int16_t, kSettingCount> values{};
  // Setting i sits at byte 2*i, so the nine settings fill bytes 0..17.
  for (int i = 0; i < kSettingCount; ++i) values[i] = Get16(record, static_cast<size_t>(2 * i));
  return values;
}

void EncodeSettings(const std::array<int16_t, kSettingCount>& values,
                    std::array<uint8_t, kRecordSize>& record) {
  for (int i = 0; i < kSettingCount; ++i) Put16(record, static_cast<size_t>(2 * i), values[i]);
}

Settings ReadSettings() {
  std::array<uint8_t, kRecordSize> b{};
  {
    // Opened without the lock and with O_CREAT: a missing file is created empty and reads as
    // zeros, so every setting takes its default.
    const int fd = open(kSettingsFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) Fail(errno);
    try {
      b = ReadSlotBytes(fd, 1);
    } catch (...) {
      close(fd);
      throw;
    }
    close(fd);
  }
  const std::array<int16_t, kSettingCount> stored = DecodeSettings(b);
  Settings s;
  for (int i = 0; i < kSettingCount; ++i) {
    const int16_t v = stored[i] == 0 ? kSettingDefaults[i] : stored[i];
    // Settings 0..2 fill UnitPrice, 3..5 HitPoints and 6..8 MissPoints at index i%3+1; for
    // example, i=4 is HitPoints[2].
    std::array<int16_t, 4>& group = i < 3 ? s.UnitPrice : i < 6 ? s.HitPoints : s.MissPoints;
    group[static_cast<size_t>(i % 3 + 1)] = v;
  }
  return s;
}

// Waits until no other node holds the lock; the lock then lasts until the destructor closes the
// descriptor.
PlayerFile::PlayerFile() : fd_(OpenLocked(kPlayerFile, O_RDWR | O_CREAT)) {}

PlayerFile::~PlayerFile() {
  if (fd_ >= 0) close(fd_);
}

PlayerRecord PlayerFile::Read(int slot) { return DecodePlayer(ReadSlotBytes(fd_, slot)); }

void PlayerFile::Write(int slot, const PlayerRecord& r) { WriteSlotBytes(fd_, slot, EncodePlayer(r)); }

SlotFile::SlotFile(const char* name) : fd_(OpenLocked(name, O_RDWR | O_CREAT)) {}

SlotFile::~SlotFile() {
  if (fd_ >= 0) close(fd_);
}

std::array<uint8_t, kRecordSize> SlotFile::Read(int slot) { return ReadSlotBytes(fd_, slot); }

void SlotFile::Write(int slot, const std::array<uint8_t, kRecordSize>& bytes) {
  WriteSlotBytes(fd_, slot, bytes);
}

// O_APPEND puts each chunk at the current end, and the lock keeps other nodes' lines from
// interleaving. On failure the descriptor is closed before the throw.
void AppendLine(const char* name, const std::string& line) {
  const int fd = OpenLocked(name, O_WRONLY | O_CREAT | O_APPEND);
  const std::string text = line + "\r\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      close(fd);
      Fail(err);
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
}

int OpenExistingLocked(const char* name, bool write) {
  // Without O_CREAT a missing file fails with ENOENT; readers share F_RDLCK, while writers exclude
  // everyone.
  return TryOpenLocked(name, (write ? O_RDWR : O_RDONLY) | O_NOCTTY, write ? F_WRLCK : F_RDLCK);
}

// Scans slots 1..300 in order through the callback, so the caller picks the file and holds its
// lock. A slot holds the date at 0..5, thrower at 8..27, target at 28..47 and damage at 48.
// Collecting stops at the first other date after a match or at 60 entries.
std::vector<DayLogEntry> FindDayLog(const std::function<std::array<uint8_t, kRecordSize>(int)>& slot,
                                    const std::string& wanted) {
  std::vector<DayLogEntry> day;
  bool found = false;
  for (int n = 1; n <= kLogSlots && static_cast<int>(day.size()) < kDayEntries; ++n) {
    const std::array<uint8_t, kRecordSize> b = slot(n);
    if (GetText(b, 0, 6) == wanted) {
      found = true;
      day.push_back({GetText(b, 8, 20), GetText(b, 28, 20), Get16(b, 48)});
    } else if (found) {
      break;  // one date's entries lie in consecutive slots
    }
  }
  return day;
}

bool InitGameDirectory(const std::string& dir, std::string& message) {
  const std::string players = dir + "/" + kPlayerFile;
  struct stat st {};
  // A sysop names the game's future home; making it saves a step that is
  // easy to get wrong (and its parents, as mkdir -p would).
  bool made = false;
  // Only a missing directory is created; other stat failures fall through to the later checks.
  if (stat(dir.c_str(), &st) != 0 && errno == ENOENT) {
    std::error_code error;
    made = std::filesystem::create_directories(dir, error);
    if (error) {
      message = dir + ": " + error.message();
      return false;
    }
  }
  if (stat(players.c_str(), &st) == 0) {
    message = players + " already exists: nothing was changed.";
    return false;
  }
  // O_EXCL makes the open fail rather than overwrite a player file created after the check above.
  const int fd = open(players.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    message = players + ": " + std::strerror(errno);
    return false;
  }
  const auto free = EncodePlayer(FreeRecord());
  bool ok = true;
  // Writes the 60 free slots, 7680 bytes in all, stopping at the first short write.
  for (int slot = 1; slot <= kSlots && ok; ++slot)
    ok = pwrite(fd, free.data(), free.size(), static_cast<off_t>(slot - 1) * kRecordSize) ==
         static_cast<ssize_t>(free.size());
  ok = (close(fd) == 0) && ok;
  if (!ok) {
    message = players + ": could not be written";
    // A partly written player file is removed so a later run is not refused.
    unlink(players.c_str());
    return false;
  }
  for (const StarterFile& f : StarterFiles()) {
    const std::string path = dir + "/" + f.name;
    if (stat(path.c_str(), &st) == 0) continue;  // the sysop's own screens stay
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // A starter file that cannot be created is skipped; a short write only turns the result false.
    if (out < 0) continue;
    const std::string text = f.text;
    if (write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ok = false;
    close(out);
  }
  // made is true only when this call created the directory.
  message = made ? "Created " + dir + " and prepared a new game in it: 60 free player slots."
               : "Prepared a new game in " + dir + ": 60 free player slots.";
  return ok;
}

}  // namespace zolt
