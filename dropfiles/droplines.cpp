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
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "dropfiles/fileio.h"
#include "dropfiles/linesplitter.h"
#include "core/text.h"

namespace dropfiles {

namespace {

constexpr size_t kMaxDropFileBytes = 1 << 20;

}  // namespace

int ReadLinesFrom(const std::string& path, size_t max_lines, bool strip,
                  std::vector<std::string>& out) {
  out.clear();
  FdCloser file{OpenForReading(path)};
  if (file.fd < 0) return kNotOpened;
  LineSplitter splitter(max_lines, strip);
  std::string buffer(64 * 1024, '\0');
  size_t total = 0;
  while (total < kMaxDropFileBytes) {
    const size_t want = std::min(buffer.size(), kMaxDropFileBytes - total);
    const ssize_t n = read(file.fd, buffer.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
    if (!splitter.Feed(std::string_view(buffer.data(), static_cast<size_t>(n)))) break;
  }
  out = splitter.Finish();
  return 0;
}

int WriteLinesAtomically(const std::string& path, const std::vector<std::string>& lines) {
  std::string contents;
  for (const std::string& line : lines) {
    contents += line;
    contents += "\r\n";
  }
  return WriteBytesAtomically(path, contents);
}

}  // namespace dropfiles
