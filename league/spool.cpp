/*
 * Handles the files the league shares with binkd. Packets are written to a dot-named temporary
 * file, synced and renamed into place, then listed in a flow file while binkd's .bsy lock is held.
 * The inbound is scanned for regular files whose first bytes look like a league packet; these are
 * read whole, and refused ones are moved aside into bad/. Failing system calls become
 * std::runtime_error with errno's message through Fail. PacketsIn skips names starting with a dot,
 * which covers WriteWhole's temporaries, so a half-written packet is never listed.
 */
#include "league/spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "league/packet.h"

namespace league {

namespace fs = std::filesystem;

namespace {

// err defaults to errno read at the call. A caller that runs another call first (close, unlink)
// must save errno and pass it.
[[noreturn]] void Fail(const std::string& what, int err = errno) {
  throw std::runtime_error(what + ": " + std::error_code(err, std::generic_category()).message());
}

// Loops over short writes and retries on EINTR. A write returning 0 sets no errno, so it is
// reported as ENOSPC.
void WriteAll(int fd, const std::string& bytes, const std::string& what) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(what, n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
}

// Syncs the directory so the rename that made the file visible is itself durable. A failure to
// open or sync here is not reported.
void SyncDir(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

void WriteWhole(const std::string& dir, const std::string& name, const std::string& bytes, int mode) {
  const std::string tmp = dir + "/." + name + ".tmp";
  const std::string path = dir + "/" + name;
  // O_TRUNC overwrites a temporary left by an earlier failed run.
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) Fail(tmp);
  try {
    WriteAll(fd, bytes, tmp);
    if (fsync(fd) != 0) Fail(tmp);
  } catch (...) {
    // The fd is closed and the temporary removed before rethrowing, so a failed write leaves no
    // partial file.
    close(fd);
    unlink(tmp.c_str());
    throw;
  }
  close(fd);
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    // errno is saved first because unlink may overwrite it.
    const int err = errno;
    unlink(tmp.c_str());
    Fail(path, err);
  }
  SyncDir(dir);
}

bool ListInFlow(const std::string& base, Flavour flavour, const std::string& path) {
  std::error_code ec;
  // BASE has no extension; the lock and flow names are BASE plus a suffix, so their directory is
  // made first.
  fs::create_directories(fs::path(base).parent_path(), ec);  // a zone's or a point's directory
  if (ec) Fail(fs::path(base).parent_path().string(), ec.value());
  const std::string bsy = base + ".bsy";
  int lock = -1;
  // binkd holds a node busy for a session; a short wait rides out a quick one.
  for (int attempt = 0; attempt < 20; ++attempt) {
    lock = open(bsy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (lock >= 0 || errno != EEXIST) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (lock < 0) {
    // Still busy after the last try: return false so the caller retries later. Any other error
    // throws.
    if (errno == EEXIST) return false;
    Fail(bsy);
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  try {
    WriteAll(lock, pid, bsy);
    close(lock);
    lock = -1;
    const std::string flow = base + (flavour == Flavour::kHold ? ".hlo" : ".flo");
    // O_APPEND puts the line at the end even if binkd rewrote the file since it was opened.
    const int fd = open(flow.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) Fail(flow);
    std::string line = "^" + path + "\n";
    // A file left without its last line end would glue our line to its last.
    struct stat st {};
    char last = '\n';
    // binkd, often a user of its own in the outbound's group, rewrites the
    // flow file as it sends.
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid()) fchmod(fd, (st.st_mode & 07777) | S_IRGRP | S_IWGRP);
    // Example: a flow file ending in "^a.zlp" with no newline gets "\n^b.zlp\n", keeping the two
    // entries on separate lines.
    if (st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
      line = "\n" + line;
    try {
      WriteAll(fd, line, flow);
    } catch (...) {
      close(fd);
      throw;
    }
    close(fd);
  } catch (...) {
    // lock is -1 once closed, so it is closed here only when writing the pid failed. The .bsy is
    // removed on every path out.
    if (lock >= 0) close(lock);
    unlink(bsy.c_str());
    throw;
  }
  unlink(bsy.c_str());
  return true;
}

std::vector<std::string> PacketsIn(const std::string& inbound) {
  struct Found {
    std::string path;
    int64_t mtime;
  };
  std::vector<Found> found;
  DIR* d = opendir(inbound.c_str());
  if (!d) Fail(inbound);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    // binkd's files still being received, when it has no temp-inbound of its own.
    if (name.size() > 3 && (name.ends_with(".dt") || name.ends_with(".hr"))) continue;
    const std::string path = inbound + "/" + name;
    struct stat st {};
    // lstat plus O_NOFOLLOW below: symlinks and other non-regular files are neither followed nor
    // listed.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    char head[32];
    // Only the first 32 bytes go to LooksLikePacket. A file that cannot be opened or reads empty
    // is skipped and left in place.
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    if (n > 0 && LooksLikePacket(std::string_view(head, static_cast<size_t>(n))))
      found.push_back({path, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
  }
  closedir(d);
  // Oldest mtime first, in nanoseconds; equal times fall back to path order, so repeated scans
  // agree.
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.mtime != b.mtime ? a.mtime < b.mtime : a.path < b.path; });
  std::vector<std::string> paths;
  for (const Found& f : found) paths.push_back(f.path);
  return paths;
}

std::string ReadWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      Fail(path, err);
    }
    if (n == 0) break;
    // The loop stops once the size passes kMaxPacketBytes, so the result may exceed the limit by
    // less than one 64 KiB chunk and still counts as too long.
    bytes.append(buf, static_cast<size_t>(n));
    // Past the largest packet the reader refuses it anyway.
    if (bytes.size() > kMaxPacketBytes) break;
  }
  close(fd);
  return bytes;
}

std::string MoveToBad(const std::string& inbound, const std::string& path) {
  std::string dir = inbound;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Trailing slashes are stripped first, so "/x/in/" gives parent "/x" and bad/ becomes "/x/bad",
  // beside the inbound rather than inside it.
  const std::string bad = fs::path(dir).parent_path().string() + "/bad";
  std::error_code ec;
  fs::create_directories(bad, ec);
  if (ec) Fail(bad, ec.value());
  const std::string name = fs::path(path).filename().string();
  std::string to = bad + "/" + name;
  // Tries name, then name.1, name.2 and so on. symlink_status makes even a dangling link count as
  // taken.
  for (int n = 1; fs::exists(fs::symlink_status(to)); ++n) to = bad + "/" + name + "." + std::to_string(n);
  if (rename(path.c_str(), to.c_str()) != 0) {
    // EXDEV means bad/ is on another filesystem: the file is copied through WriteWhole and then
    // unlinked, so a crash in between leaves both copies rather than none.
    if (errno != EXDEV) Fail(path);
    WriteWhole(bad, fs::path(to).filename().string(), ReadWhole(path));
    if (unlink(path.c_str()) != 0) Fail(path);
  }
  return to;
}

}  // namespace league
