// File handling shared inside the drop-file code.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

namespace dropfiles {

// Closes the descriptor on every path out, exceptions included.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

// A descriptor for reading, or -1 when the file cannot be read as a file
// (missing, a directory, no permission).
int OpenForReading(const std::string& path);

// What ReadLinesFrom returns when the file cannot be opened for reading.
constexpr int kNotOpened = -1;

// The file's lines as the drop-file readers take them (at most max_lines,
// not padded). Returns 0, kNotOpened, or the errno of a failed read.
int ReadLinesFrom(const std::string& path, size_t max_lines, bool strip,
                  std::vector<std::string>& out);

}  // namespace dropfiles
