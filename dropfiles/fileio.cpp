// Reading and writing the bytes of drop files: whole files replaced through a
// temporary file and a rename, and records of shared BBS files updated in
// place at their offset.
#include "dropfiles/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dropfiles/dropfiles.h"

namespace dropfiles {

namespace {

// Bigger than any record-headed drop file a BBS writes; a bigger file is no
// drop file, and refusing it keeps memory bounded.
constexpr uint64_t kMaxRewriteBytes = 16u << 20;

int WriteAll(int fd, std::string_view bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int SyncAndClose(int fd) {
  int rc;
  do {
    rc = fsync(fd);
  } while (rc != 0 && errno == EINTR);
  const int sync_err = rc != 0 ? errno : 0;
  rc = close(fd);
  if (sync_err != 0) return sync_err;
  if (rc != 0 && errno != EINTR) return errno;
  return 0;
}

int OpenForWriting(const std::string& path, int flags) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int OpenForReading(const std::string& path) {
  if (path.empty()) return -1;
  int fd;
  // O_NONBLOCK keeps a FIFO without a writer from hanging the open.
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int ReadFileBytes(const std::string& path, uint64_t offset, size_t count, std::string& out) {
  out.clear();
  if (path.empty()) return ENOENT;
  FdCloser file{OpenForReading(path)};
  if (file.fd < 0) {
    // OpenForReading does not say why; ask again for the reason.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  }
  out.resize(count);
  size_t done = 0;
  while (done < count) {
    const ssize_t n =
        pread(file.fd, out.data() + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      out.clear();
      return err;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return 0;
}

int WriteBytesAtomically(const std::string& path, std::string_view bytes) {
  // A drop file that is a link (a node directory pointing at a shared file)
  // stays a link: the file it names is the one replaced.
  std::string target = path;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      target = real;
      free(real);
    }
  }
  const bool keep_mode = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const mode_t mode = keep_mode ? (st.st_mode & 07777) : 0644;

  // A temporary name left by an earlier run with the same process id must
  // not block this one.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".tmp" + std::to_string(getpid());
    if (attempt > 0) temp += "." + std::to_string(attempt);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0 && errno != EEXIST && errno != EINTR) return errno;
  }
  if (fd < 0) return EEXIST;

  // Creation went through the umask; the BBS's own permissions are kept when
  // we are allowed to (best effort: a file of another owner keeps ours).
  if (keep_mode) (void)fchmod(fd, mode);

  int err = WriteAll(fd, bytes, 0);
  if (err != 0) {
    close(fd);
    unlink(temp.c_str());
    return err;
  }
  err = SyncAndClose(fd);
  if (err == 0 && rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    return err;
  }

  // The rename itself should survive a power cut too; a failure here leaves
  // a complete file in place, so it is not reported.
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    (void)fsync(dir_fd);
    close(dir_fd);
  }
  return 0;
}

int OverwriteStartAtomically(const std::string& path, std::string_view head) {
  std::string contents;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return EISDIR;
    if (static_cast<uint64_t>(st.st_size) > kMaxRewriteBytes) return EFBIG;
    const int err = ReadFileBytes(path, 0, static_cast<size_t>(st.st_size), contents);
    if (err != 0) return err;
  } else if (errno != ENOENT) {
    return errno;
  }
  if (contents.size() < head.size()) contents.resize(head.size());
  std::copy(head.begin(), head.end(), contents.begin());
  return WriteBytesAtomically(path, contents);
}

int WriteBytesAt(const std::string& path, uint64_t offset, std::string_view bytes) {
  if (path.empty()) return ENOENT;
  const int fd = OpenForWriting(path, 0);
  if (fd < 0) return errno;
  const int err = WriteAll(fd, bytes, offset);
  if (err != 0) {
    close(fd);
    return err;
  }
  return SyncAndClose(fd);
}

int WriteAfterWholeRecords(const std::string& path, size_t record_size, std::string_view bytes) {
  if (path.empty()) return ENOENT;
  if (record_size == 0) return EINVAL;
  const int fd = OpenForWriting(path, O_CREAT);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    return err;
  }
  // A partial record at the end (a line cut short by an earlier crash) is
  // overwritten: the log stays a row of whole records.
  const uint64_t size = st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size);
  const int err = WriteAll(fd, bytes, size / record_size * record_size);
  if (err != 0) {
    close(fd);
    return err;
  }
  return SyncAndClose(fd);
}

}  // namespace dropfiles
