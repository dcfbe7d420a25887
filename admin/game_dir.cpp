/*
 * Reads and writes the game directory's files under the same locks the game's nodes take.
 * PlayerFile opens ZOLPLAY.DAT under the player-file lock, insists on its exact size, reads it
 * whole and decodes each of the 60 slots. Its writes go to the file in place and are synced, and
 * only then are the kept bytes and slots updated. ReadShared reads side files under a shared lock.
 * HeldLog keeps an exclusive lock so it can empty a log. ReadDayLog picks one date's entries out
 * of ZOLLOG.DAT, and ReplaceFile swaps a whole file through a temporary file and a rename.
 */
#include "admin/game_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dropfiles/dropfiles.h"

namespace admin {

namespace {

// This is 60 slots times the record size, the only size at which the file is accepted.
constexpr off_t kPlayerFileSize = static_cast<off_t>(zolt::kSlots) * zolt::kRecordSize;
// Far beyond any log the game writes; a bigger file is not one of ours.
constexpr off_t kMaxSharedFile = 64 << 20;

// The loop reads by offset until the file ends and retries calls cut short by a signal. A file
// shorter than `size` comes back shorter, and the callers check for that.
std::string ReadAll(int fd, off_t size, const char* name) {
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Refusal{Why(std::string(name) + " could not be read", errno)};
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

void WriteAt(int fd, const uint8_t* data, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress is reported as a full disk, so the loop cannot spin.
    if (n <= 0) throw Refusal{Why("ZOLPLAY.DAT could not be written", n < 0 ? errno : ENOSPC)};
    done += static_cast<size_t>(n);
  }
  // The data is made durable before the caller updates its kept copy.
  if (fdatasync(fd) != 0) throw Refusal{Why("ZOLPLAY.DAT could not be written", errno)};
}

}  // namespace

std::string Why(const std::string& what, int err) { return what + ": " + std::strerror(err); }

PlayerFile::PlayerFile(Access access) {
  // An exclusive lock is asked for only when a change is planned.
  fd_ = zolt::OpenExistingLocked(zolt::kPlayerFile, access == Access::kChange);
  if (fd_ < 0) {
    if (errno == ENOENT)
      throw Refusal{"no ZOLPLAY.DAT here: not a game directory (zolt --init prepares one)"};
    throw Refusal{Why("ZOLPLAY.DAT", errno)};
  }
  // A constructor that throws runs no destructor, so the descriptor is closed here before the
  // exception is rethrown.
  try {
    struct stat st {};
    if (fstat(fd_, &st) != 0) throw Refusal{Why("ZOLPLAY.DAT", errno)};
    if (!S_ISREG(st.st_mode)) throw Refusal{"ZOLPLAY.DAT is not a file"};
    // The game always keeps 60 whole slots; any other size is damage (a copy
    // cut short, a disk that filled up), and nothing is read or written then.
    if (st.st_size != kPlayerFileSize)
      throw Refusal{"ZOLPLAY.DAT is damaged: " + std::to_string(st.st_size) + " bytes where 60 slots take " +
                    std::to_string(kPlayerFileSize)};
    bytes_ = ReadAll(fd_, st.st_size, zolt::kPlayerFile);
    // ReadAll stops at end of file, so a file cut short after the size check is still caught here.
    if (static_cast<off_t>(bytes_.size()) != kPlayerFileSize)
      throw Refusal{"ZOLPLAY.DAT is damaged: it ends early"};
    // Slots are numbered from 1, so index 0 of slots_ stays default-built and unused.
    for (int slot = 1; slot <= zolt::kSlots; ++slot) {
      std::array<uint8_t, zolt::kRecordSize> record{};
      std::memcpy(record.data(), bytes_.data() + (slot - 1) * zolt::kRecordSize, record.size());
      slots_[slot] = zolt::DecodePlayer(record);
    }
  } catch (...) {
    close(fd_);
    throw;
  }
}

PlayerFile::~PlayerFile() {
  if (fd_ >= 0) close(fd_);
}

void PlayerFile::Write(int slot, const zolt::PlayerRecord& r) {
  const std::array<uint8_t, zolt::kRecordSize> bytes = zolt::EncodePlayer(r);
  WriteAt(fd_, bytes.data(), bytes.size(), static_cast<off_t>(slot - 1) * zolt::kRecordSize);
  // The kept bytes and slot change only after WriteAt has succeeded, so a failed write leaves them
  // as read. The slot is decoded from the written bytes, so it matches exactly what the file now
  // holds.
  std::memcpy(bytes_.data() + (slot - 1) * zolt::kRecordSize, bytes.data(), bytes.size());
  slots_[slot] = zolt::DecodePlayer(bytes);
}

void PlayerFile::WriteAll(const Slots& all) {
  // In place like every other write of the file: it keeps its size, so the
  // write needs no new space on the disk.
  std::array<uint8_t, static_cast<size_t>(kPlayerFileSize)> bytes{};
  for (int slot = 1; slot <= zolt::kSlots; ++slot) {
    const std::array<uint8_t, zolt::kRecordSize> record = zolt::EncodePlayer(all[slot]);
    std::memcpy(bytes.data() + (slot - 1) * zolt::kRecordSize, record.data(), record.size());
  }
  WriteAt(fd_, bytes.data(), bytes.size(), 0);
  bytes_.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (int slot = 1; slot <= zolt::kSlots; ++slot) slots_[slot] = all[slot];
}

std::string ReadShared(const char* name) {
  const int fd = zolt::OpenExistingLocked(name, false);
  if (fd < 0) {
    // A missing file reads as empty, and any other failure to open it is refused.
    if (errno == ENOENT) return {};
    throw Refusal{Why(name, errno)};
  }
  struct stat st {};
  std::string bytes;
  try {
    if (fstat(fd, &st) != 0) throw Refusal{Why(name, errno)};
    if (!S_ISREG(st.st_mode)) throw Refusal{std::string(name) + " is not a file"};
    if (st.st_size > kMaxSharedFile) throw Refusal{std::string(name) + " is damaged: far too big"};
    bytes = ReadAll(fd, st.st_size, name);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  return bytes;
}

HeldLog::HeldLog(const char* name) : name_(name) {
  fd_ = zolt::OpenExistingLocked(name, true);
  if (fd_ < 0) {
    // A missing log leaves fd_ at -1 and bytes_ empty, and Empty then has nothing to do.
    if (errno == ENOENT) return;
    throw Refusal{Why(name, errno)};
  }
  try {
    struct stat st {};
    if (fstat(fd_, &st) != 0) throw Refusal{Why(name, errno)};
    if (!S_ISREG(st.st_mode)) throw Refusal{std::string(name) + " is not a file"};
    if (st.st_size > kMaxSharedFile) throw Refusal{std::string(name) + " is damaged: far too big"};
    bytes_ = ReadAll(fd_, st.st_size, name);
  } catch (...) {
    close(fd_);
    throw;
  }
}

HeldLog::~HeldLog() {
  if (fd_ >= 0) close(fd_);
}

void HeldLog::Empty() {
  if (fd_ < 0 || bytes_.empty()) return;
  // The file is truncated in place and synced, so the same locked file is left at size zero.
  if (ftruncate(fd_, 0) != 0 || fsync(fd_) != 0)
    throw Refusal{Why(std::string(name_) + " could not be emptied", errno)};
  bytes_.clear();
}

std::vector<zolt::DayLogEntry> ReadDayLog(const std::string& date) {
  const std::string log = ReadShared(zolt::kLogFile);
  // Slots past the end read as zero bytes, as the game reads them.
  return zolt::FindDayLog(
      [&](int n) {
        std::array<uint8_t, zolt::kRecordSize> record{};
        // Entry n starts at (n-1) record sizes. A partial last entry is copied, and the rest of
        // the record stays zero.
        const size_t at = static_cast<size_t>(n - 1) * zolt::kRecordSize;
        if (at < log.size()) std::memcpy(record.data(), log.data() + at, std::min(record.size(), log.size() - at));
        return record;
      },
      date);
}

void ReplaceFile(const std::string& path, const std::string& bytes) {
  // A nonzero result is an errno value and is put into the refusal message.
  const int err = dropfiles::WriteBytesAtomically(path, bytes);
  if (err != 0) throw Refusal{Why(path + " could not be written", err)};
}

}  // namespace admin
