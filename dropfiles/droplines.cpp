// Reading a drop file into lines and writing one back whole.
//
// Line rules: CR LF, a bare LF (Linux BBS packages) and a lone CR each end a
// line; a last line without its line end still counts. A run of Ctrl-Z bytes
// at the very end is the end of file that DOS editors leave; anywhere else
// Ctrl-Z, NUL and bytes 128-255 are data. A stored line keeps at most
// kMaxDropLineLength bytes and the rest of that line is skipped, so one long
// line never shifts the lines after it. Stripping drops leading blanks before
// that cut and trailing blanks after it. A file is read up to
// kMaxDropFileBytes; what follows is treated as past the end of the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "kit/text.h"

namespace dropfiles {

namespace {

constexpr size_t kMaxDropLineLength = 4096;
constexpr size_t kMaxDropFileBytes = 1 << 20;
constexpr char kCtrlZ = 26;

// Splits bytes into lines as they arrive, keeping memory bounded by the line
// count and the line length whatever the file holds.
class LineSplitter {
 public:
  LineSplitter(size_t max_lines, bool strip) : max_lines_(max_lines), strip_(strip) {}

  // Returns false once max_lines lines are complete: the rest is not wanted.
  bool Feed(std::string_view piece) {
    for (char c : piece) {
      if (lines_.size() >= max_lines_) return false;
      if (c == '\n' && after_cr_) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = c == '\r';
      if (c == '\n' || c == '\r') {
        FlushCtrlZ();
        EndLine();
      } else if (c == kCtrlZ) {
        ++pending_ctrl_z_;
      } else {
        FlushCtrlZ();
        Append(c);
      }
    }
    return lines_.size() < max_lines_;
  }

  std::vector<std::string> Finish() {
    pending_ctrl_z_ = 0;  // trailing Ctrl-Z: end of file, not data
    if (started_ && lines_.size() < max_lines_) EndLine();
    return std::move(lines_);
  }

 private:
  void Append(char c) {
    started_ = true;
    if (strip_ && c == ' ' && current_.empty()) return;
    if (current_.size() < kMaxDropLineLength) current_.push_back(c);
  }

  // Ctrl-Z bytes followed by more data were data after all.
  void FlushCtrlZ() {
    if (pending_ctrl_z_ == 0) return;
    started_ = true;
    const size_t room = kMaxDropLineLength - current_.size();
    current_.append(std::min(pending_ctrl_z_, room), kCtrlZ);
    pending_ctrl_z_ = 0;
  }

  void EndLine() {
    lines_.push_back(strip_ ? kit::TrimRight(current_) : current_);
    current_.clear();
    started_ = false;
  }

  size_t max_lines_;
  bool strip_;
  std::vector<std::string> lines_;
  std::string current_;
  bool started_ = false;  // the current line has at least one byte
  bool after_cr_ = false;
  size_t pending_ctrl_z_ = 0;
};

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

// A descriptor for reading, or -1 when the file cannot be read as a file.
// O_NONBLOCK keeps a FIFO without a writer from hanging the open.
int OpenForReading(const std::string& path) {
  if (path.empty()) return -1;
  int fd;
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

}  // namespace

std::vector<std::string> SplitDropLines(std::string_view contents, size_t max_lines, bool strip) {
  LineSplitter splitter(max_lines, strip);
  splitter.Feed(contents);
  return splitter.Finish();
}

std::vector<std::string> ReadDropLines(kit::Door& d, int kind, size_t max_lines, bool strip,
                                       int readerCode) {
  d.s.DropFileKind = static_cast<int16_t>(kind);
  FdCloser file{OpenForReading(FindFileNoCase(d.s.DropFilePath))};
  if (file.fd < 0) {
    d.console.ClearRows(1, 23);
    d.console.Beep();
    d.console.SetColour(kit::kLightRed, kit::kBlack);
    d.console.MoveCursor(19, 20);
    d.console.Write("Error reading System File!!");
    kit::Delay(d, 4);
    kit::ErrorReport(d, kit::kErrFileNotFound, readerCode);
  }

  LineSplitter splitter(max_lines, strip);
  std::string buffer(64 * 1024, '\0');
  size_t total = 0;
  while (total < kMaxDropFileBytes) {
    const size_t want = std::min(buffer.size(), kMaxDropFileBytes - total);
    const ssize_t n = read(file.fd, buffer.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(file.fd);
      file.fd = -1;
      kit::ErrorReport(d, kit::ErrorCodeFromErrno(err), readerCode);
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
    if (!splitter.Feed(std::string_view(buffer.data(), static_cast<size_t>(n)))) break;
  }
  close(file.fd);
  file.fd = -1;

  std::vector<std::string> lines = splitter.Finish();
  lines.resize(max_lines);
  return lines;
}

int WriteLinesAtomically(const std::string& path, const std::vector<std::string>& lines) {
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

  std::string contents;
  for (const std::string& line : lines) {
    contents += line;
    contents += "\r\n";
  }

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

  auto fail = [&](int err) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return err;
  };
  // Creation went through the umask; the BBS's own permissions are kept when
  // we are allowed to (best effort: a file of another owner keeps ours).
  if (keep_mode) (void)fchmod(fd, mode);

  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) return fail(EIO);
    done += static_cast<size_t>(n);
  }
  int rc;
  do {
    rc = fsync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return fail(errno);
  rc = close(fd);
  fd = -1;
  if (rc != 0 && errno != EINTR) return fail(errno);
  if (rename(temp.c_str(), target.c_str()) != 0) return fail(errno);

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

}  // namespace dropfiles
