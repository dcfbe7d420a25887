// Showing text files and ANSI screens to the caller and on the local screen,
// a page at a time, or in one piece when the screen animates the cursor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/text.h"
#include "dropfiles/dropfiles.h"
#include "kit/caller_line.h"
#include "kit/display.h"
#include "kit/door.h"
#include "kit/errors.h"
#include "kit/file_display.h"
#include "kit/input.h"

namespace kit {

namespace {

// An animated screen is sent whole, so it is held in memory: past this much
// the rest of the file is left out rather than letting a huge file take the
// door's memory.
constexpr size_t kMaxAnimatedBytes = 1 << 20;
// A line longer than this is shown in pieces of this length, so that a file
// without line ends cannot take the door's memory either.
constexpr size_t kMaxLineBytes = 32 * 1024;
// Lines per page before the page prompt.
constexpr int kPageLines = 21;

// Reads a file line by line. Lines end at LF, a CR just before it being part
// of the line end; a lone CR stays in the line. Ctrl-Z ends the text, as it
// does in DOS text files (what follows it is a trailer, not screen).
class LineReader {
 public:
  LineReader(Door& d, const std::string& path) : d_(d), buffer_(64 * 1024, '\0') {
    // Shared with the other nodes: a plain read-only open, no locks.
    do {
      fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) ErrorReport(d_, ErrorCodeFromErrno(errno), kLocShowFile);
  }
  ~LineReader() {
    if (fd_ >= 0) close(fd_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, false at the end of the text.
  bool Next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ == len_ && !Fill()) return any;
      const char c = buffer_[pos_++];
      if (c == 26) {
        ended_ = true;
        pos_ = len_;
        return any;
      }
      any = true;
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      line += c;
      // A CR may be the start of the line end: the piece waits one byte more.
      if (line.size() >= kMaxLineBytes && line.back() != '\r') return true;
    }
  }

 private:
  bool Fill() {
    while (!ended_) {
      const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
      if (n > 0) {
        pos_ = 0;
        len_ = static_cast<size_t>(n);
        return true;
      }
      if (n == 0) ended_ = true;
      else if (errno != EINTR) ErrorReport(d_, ErrorCodeFromErrno(errno), kLocShowFile);
    }
    return false;
  }

  Door& d_;
  int fd_ = -1;
  std::string buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool ended_ = false;
};

// Cursor movement (up, down, right, left) or a scroll: the screen draws
// itself with the cursor and cannot be cut into pages.
bool Animated(const std::string& line) {
  const std::string upper = core::Upper(line);
  for (const char* move : {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[S"})
    if (upper.find(move) != std::string::npos) return true;
  return false;
}

int16_t RowAfter(int64_t lines) { return static_cast<int16_t>(lines > 32767 ? 32767 : lines); }

}  // namespace

void PagePrompt(Door& d) {
  Session& s = d.s;
  if (s.CursorRow == 23)
    NewLines(d, 1);
  else
    ClearToEol(d, 23, 1, kBlack);
  const bool ansi = s.AnsiDetected;
  const int16_t row = s.CursorRow, col = s.CursorCol;
  if (ansi) {
    ShowText(d, " Press (%}ENTER}) to Continue or (%}E}) to Exit ",
             {.fg = kLightRed, .row = 23, .col = 1, .centre = 1, .codes = 1});
  } else {
    if (s.CursorRow < 23) NewLines(d, 1);
    ShowText(d, std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit",
             {.fg = kBrightWhite, .newline = 1});
  }
  WaitForPageKey(d, ansi, row, col);
}

void ShowFile(Door& d, std::string& fileName, int pauseAtEnd, int mode) {
  Session& s = d.s;
  fileName = core::Trim(fileName);
  // The game's screens are named in upper case; on Linux the files may not be.
  const std::string path = dropfiles::FindFileNoCase(fileName);
  if (!FileExists(path)) {
    NewLines(d, 1);
    ShowText(d, "File not found!", {.fg = kLightRed, .beep = 1, .newline = 1, .centre = 1});
    Delay(d, 2);
    return;
  }

  if (mode == 1)
    ClearScreen(d, kBlack);
  else
    ShowText(d, std::string_view(), {.fg = kBrightWhite, .row = 1, .col = 1});

  bool animated = false;
  std::string line;
  {
    LineReader first(d, path);
    while (!animated && first.Next(line)) animated = Animated(line);
  }

  LineReader file(d, path);
  const bool display = s.ScreenDisplay;
  const bool remote = !s.LocalMode;

  if (animated) {
    std::string joined;
    int64_t lines = 0;
    while (file.Next(line)) {
      ++lines;
      if (joined.size() + line.size() >= kMaxAnimatedBytes) {
        joined.append(line, 0, kMaxAnimatedBytes - joined.size());
        break;
      }
      joined += line;
    }
    if (display) {
      d.console.Write(joined);
      d.console.NewLine();
    }
    if (remote) {
      joined += '\0';
      SendToCaller(d, joined);
    }
    s.CursorRow = RowAfter(lines);
  } else {
    int page = 1;
    while (file.Next(line)) {
      if (mode == 2) {
        // Drawn on both screens, or only the caller's while the display is off.
        ShowText(d, line, {.fg = kBrightWhite, .row = s.CursorRow, .col = s.CursorCol});
      } else {
        if (display) {
          d.console.SetColour(kBrightWhite, kBlack);
          d.console.Write(line);
          d.console.NewLine();
        }
        if (remote) {
          line += '\0';
          line += s.CrLf;
          SendToCaller(d, line);
        }
      }
      s.CursorRow = RowAfter(static_cast<int64_t>(s.CursorRow) + 1);
      s.CursorCol = 1;
      if (++page == kPageLines + 1) {
        PagePrompt(d);
        if (core::Upper(d.InputLine) == "E") break;
        page = 1;
        ClearScreen(d, kBlack);
      }
    }
  }

  if (pauseAtEnd == 1) PressEnter(d);
}

bool FileExists(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace kit
