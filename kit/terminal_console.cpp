#include "kit/terminal_console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "core/cp437.h"
#include "kit/linux_platform.h"
#include "line/own_descriptor.h"
#include "line/termios_guard.h"

namespace kit {
namespace {

// The ANSI colour number of a PC colour (the same swap both ways).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How long a full terminal may hold up output before it is dropped. Once it
// has been, nothing is waited for until it has room again.
constexpr int kOutputStallMs = 1000;

std::string Sgr(int attribute) {
  std::string s = "\x1b[0";
  if (attribute & 8) s += ";1";
  if (attribute & 128) s += ";5";
  s += ";3";
  s += static_cast<char>('0' + kPcToAnsi[attribute & 7]);
  s += ";4";
  s += static_cast<char>('0' + kPcToAnsi[(attribute >> 4) & 7]);
  s += 'm';
  return s;
}

std::string CursorPosition(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// How a write of the console's output ended.
enum class Written { kAll, kStalled, kFailed };

// A blocking descriptor is written only this much at a time after poll
// reported room, so the write itself cannot block for long.
constexpr std::size_t kBlockingChunk = 256;

// Writes what the terminal takes within kOutputStallMs of waiting for room;
// the rest is dropped. A closed pipe must not end the program through
// SIGPIPE, so the signal is held and swallowed here.
Written WriteAll(int fd, std::string_view data, bool blocking) {
  sigset_t pipe_set;
  sigset_t old_set;
  sigset_t pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigemptyset(&pending);
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);

  Written result = Written::kAll;
  bool broken_pipe = false;
  std::size_t done = 0;
  bool wait_first = blocking;
  while (done < data.size()) {
    if (wait_first) {
      pollfd p{fd, POLLOUT, 0};
      // Stalled, or a signal for the door: the rest is dropped.
      if (poll(&p, 1, kOutputStallMs) <= 0 || (p.revents & POLLOUT) == 0) {
        result = (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? Written::kFailed
                                                                  : Written::kStalled;
        break;
      }
    }
    std::size_t size = data.size() - done;
    if (blocking) size = std::min(size, kBlockingChunk);
    ssize_t n = write(fd, data.data() + done, size);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      wait_first = blocking;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_first = true;
    } else {
      result = Written::kFailed;
      broken_pipe = n < 0 && errno == EPIPE;
      break;
    }
  }

  if (broken_pipe && !was_pending) {
    timespec zero{0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  return result;
}

// True when fd has room for output now.
bool HasRoom(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) != 0;
}

// The door window and one status line: less than this cuts the window.
constexpr int kNeededRows = 24;

// The size is asked again at the next key poll; the wait for input ends at
// once, also one about to begin.
void OnWindowChange(int) { WakeWaits(); }

bool SameTerminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return a >= 0 && b >= 0 && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

}  // namespace

TerminalConsole::TerminalConsole(int in_fd, int out_fd, int err_fd)
    : in_fd_(in_fd), out_fd_(out_fd), err_fd_(err_fd) {
  if (in_fd_ >= 0 && isatty(in_fd_) == 1 && line::TermiosGuard::MakeRaw(in_fd_)) {
    raw_fd_ = in_fd_;
  }
  if (out_fd_ >= 0) {
    // Written without blocking, so a terminal nobody reads never holds the
    // door; the flags of a descriptor shared with the BBS stay as they are.
    write_fd_ = line::OpenOwnNonBlocking(out_fd_, O_WRONLY);
    if (write_fd_ >= 0) {
      own_write_fd_ = true;
    } else {
      write_fd_ = out_fd_;
      write_blocking_ = (fcntl(out_fd_, F_GETFL) & O_NONBLOCK) == 0;
    }
  }
  if (out_fd_ >= 0 && isatty(out_fd_) == 1) {
    struct sigaction on_change {};
    on_change.sa_handler = OnWindowChange;
    sigemptyset(&on_change.sa_mask);
    on_change.sa_flags = SA_RESTART;  // only a waiting poll need wake up
    winch_caught_ = sigaction(SIGWINCH, &on_change, &old_winch_) == 0;
  }
  QuerySize();
  if (rows_ < kNeededRows || cols_ < ScreenModel::kCols) {
    size_warning_ = "The local console needs a terminal of " + std::to_string(ScreenModel::kCols) +
                    "x" + std::to_string(kNeededRows) + "; this one is " + std::to_string(cols_) +
                    "x" + std::to_string(rows_) + ", so the door window is cut.\n";
    if (err_fd_ >= 0) WriteAll(err_fd_, size_warning_, true);
    // On the console's own terminal the screen is about to cover it.
    if (!SameTerminal(err_fd_, out_fd_)) size_warning_.clear();
  }
  mutable_screen().SetObserver(this);
  // The model starts blank in light grey on black; so must the terminal,
  // whatever its own default colours are.
  out_ = "\x1b[0m" + Sgr(ScreenModel::kDefaultAttribute) + "\x1b[2J";
  term_attribute_ = ScreenModel::kDefaultAttribute;
  Sync();
}

TerminalConsole::~TerminalConsole() {
  mutable_screen().SetObserver(nullptr);
  behind_ = false;  // no redraw for a screen about to be given back
  out_ += "\x1b[r\x1b[0m\x1b[?25h" + CursorPosition(std::min(rows_, ScreenModel::kRows), 1) + "\r\n";
  Flush();
  if (own_write_fd_) close(write_fd_);
  if (raw_fd_ >= 0) line::TermiosGuard::Restore(raw_fd_);
  if (winch_caught_) sigaction(SIGWINCH, &old_winch_, nullptr);
  if (!size_warning_.empty()) WriteAll(err_fd_, size_warning_, true);
}

void TerminalConsole::Write(std::string_view cp437) {
  ModelConsole::Write(cp437);
  Sync();
}

void TerminalConsole::MoveCursor(int row, int col) {
  ModelConsole::MoveCursor(row, col);
  Sync();
}

void TerminalConsole::ShowCursor(bool shown) {
  ModelConsole::ShowCursor(shown);
  Sync();
}

void TerminalConsole::SetColour(int fg, int bg) {
  // Drawn lazily with the next text or erase.
  ModelConsole::SetColour(fg, bg);
}

void TerminalConsole::NewLine() {
  ModelConsole::NewLine();
  Sync();
}

void TerminalConsole::ClearRows(int first, int last) {
  ModelConsole::ClearRows(first, last);
  Sync();
}

void TerminalConsole::ScrollWholeScreen(bool whole) {
  ModelConsole::ScrollWholeScreen(whole);
  Sync();
}

void TerminalConsole::PutCells(int row, int col, std::string_view cp437, int attribute) {
  ModelConsole::PutCells(row, col, cp437, attribute);
  const int shown_row = TerminalRow(row);
  if (shown_row == 0) return;
  // The part of the text that lands on the screen.
  long first = std::max(1L, static_cast<long>(col));
  long last = std::min(static_cast<long>(LastColumn()),
                       static_cast<long>(col) + static_cast<long>(cp437.size()) - 1);
  if (first > last) return;
  // Save and restore keep the door's cursor and colour where they were.
  out_ +=
      "\x1b"
      "7";
  out_ += CursorPosition(shown_row, static_cast<int>(first));
  out_ += Sgr(attribute & 0xFF);
  for (long c = first; c <= last; ++c) {
    out_ += core::Cp437GlyphToUtf8(static_cast<unsigned char>(cp437[c - col]));
  }
  out_ +=
      "\x1b"
      "8";
  Sync();
}

void TerminalConsole::Beep() {
  ModelConsole::Beep();
  out_ += '\a';
  Sync();
}

std::optional<std::string> TerminalConsole::ReadKey() {
  // Asked at every poll, not only on SIGWINCH: a terminal named by
  // ZOLT_CONSOLE is not the door's, and its changes signal someone else.
  if (QuerySize()) Redraw();
  if (auto key = ModelConsole::ReadKey()) return key;
  ReadInput();
  return ModelConsole::ReadKey();
}

void TerminalConsole::RunShell() {
  if (in_fd_ < 0 || out_fd_ < 0 || isatty(in_fd_) != 1 || isatty(out_fd_) != 1) return;

  // The shell gets the terminal as the door found it: its own modes, the
  // whole screen to scroll, plain colours, a visible cursor.
  out_ += "\x1b[r\x1b[0m\x1b[?25h\x1b[H";
  Flush();
  if (raw_fd_ >= 0) {
    line::TermiosGuard::Restore(raw_fd_);
    raw_fd_ = -1;
  }

  const char* from_env = std::getenv("SHELL");
  const std::string shell = from_env != nullptr && *from_env != '\0' ? from_env : "/bin/sh";
  const pid_t foreground = tcgetpgrp(in_fd_);

  // As system() does: keys that interrupt the shell's commands must not end
  // the door waiting for it.
  struct sigaction ignore {};
  struct sigaction old_int {};
  struct sigaction old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  const pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    dup2(in_fd_, STDIN_FILENO);
    dup2(out_fd_, STDOUT_FILENO);
    dup2(out_fd_, STDERR_FILENO);
    close_range(3, ~0U, 0);  // the caller's line stays with the door
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
      signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const char* const fallback = "/bin/sh";
    char interactive[] = "-i";
    char* argv[] = {const_cast<char*>(shell.c_str()), interactive, nullptr};
    execv(shell.c_str(), argv);
    argv[0] = const_cast<char*>(fallback);
    execv(fallback, argv);
    _exit(127);
  }
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);

  // A shell with job control may have left its own process group in the
  // foreground (for instance when it was killed); take the terminal back.
  if (foreground > 0 && tcgetpgrp(in_fd_) != foreground) {
    sigset_t ttou;
    sigset_t old_mask;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &old_mask);
    tcsetpgrp(in_fd_, foreground);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  }

  if (line::TermiosGuard::MakeRaw(in_fd_)) raw_fd_ = in_fd_;
  QuerySize();  // the sysop may have resized it meanwhile
  Redraw();
  Flush();  // the door's screen is back the moment the shell ends
}

void TerminalConsole::PreferStatusRow(int row) {
  if (row == status_row_) return;
  status_row_ = row;
  if (rows_ != kNeededRows) return;
  DrawRow(row);
  Sync();
}

void TerminalConsole::Redraw() {
  // Outside the door's 80x25 the terminal stays as blank as the model's own.
  out_ += "\x1b[r\x1b[0m" + Sgr(ScreenModel::kDefaultAttribute) + "\x1b[2J";
  term_row_ = term_col_ = 0;
  term_attribute_ = ScreenModel::kDefaultAttribute;
  term_top_ = term_bottom_ = 0;
  term_cursor_visible_ = -1;
  for (int row = 1; row <= ScreenModel::kRows; ++row) DrawRow(row);
  Sync();
}

void TerminalConsole::DrawRow(int row) {
  if (TerminalRow(row) == 0) return;
  const ScreenModel& model = screen();
  for (int col = 1; col <= LastColumn(); ++col) {
    const ScreenCell cell = model.Cell(row, col);
    OnPut(row, col, cell.ch, cell.attribute);
  }
}

bool TerminalConsole::QuerySize() {
  winsize size{};
  if (out_fd_ < 0 || ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 ||
      size.ws_col == 0) {
    return false;  // not a terminal, or one that does not know: the PC's size
  }
  if (size.ws_row == rows_ && size.ws_col == cols_) return false;
  rows_ = size.ws_row;
  cols_ = size.ws_col;
  return true;
}

int TerminalConsole::TerminalRow(int row) const {
  if (row < 1 || row > ScreenModel::kRows) return 0;
  if (rows_ == kNeededRows && row >= kNeededRows) return row == status_row_ ? kNeededRows : 0;
  return row <= rows_ ? row : 0;
}

int TerminalConsole::LastColumn() const { return std::min(cols_, ScreenModel::kCols); }

bool TerminalConsole::ShowsInPlace(int top, int bottom) const {
  for (int row = top; row <= bottom; ++row)
    if (TerminalRow(row) != row) return false;
  return true;
}

void TerminalConsole::ReadInput() {
  if (in_fd_ < 0) return;
  pollfd p{in_fd_, POLLIN, 0};
  int ready = poll(&p, 1, 0);
  if (ready < 0) {
    if (errno != EINTR && errno != EAGAIN) in_fd_ = -1;
    return;
  }
  if (ready == 0) return;
  if (p.revents & POLLNVAL) {
    in_fd_ = -1;
    keyboard_ended_ = true;
    return;
  }
  char buffer[256];
  ssize_t n = read(in_fd_, buffer, sizeof buffer);
  if (n > 0) {
    key_decoder().Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    // End of the keyboard (or a hung-up terminal): no more keys, ever.
    in_fd_ = -1;
    keyboard_ended_ = true;
  }
}

void TerminalConsole::OnPut(int row, int col, unsigned char ch, int attribute) {
  const int shown_row = TerminalRow(row);
  if (shown_row == 0 || col > LastColumn()) return;
  GoTo(shown_row, col);
  UseAttribute(attribute);
  out_ += core::Cp437GlyphToUtf8(ch);
  if (col < cols_) {
    term_col_ = col + 1;
  } else {
    // Terminals differ at the right edge; the next draw positions afresh.
    term_row_ = term_col_ = 0;
  }
}

void TerminalConsole::OnScroll(int top, int bottom, int attribute) {
  if (!ShowsInPlace(top, bottom)) {
    // The terminal cannot scroll what it does not show in place: the rows
    // it shows are drawn again from the model, which has scrolled.
    for (int row = top; row <= bottom; ++row) DrawRow(row);
    return;
  }
  UseRegion(top, bottom);
  if (term_row_ != bottom) GoTo(bottom, 1);
  // A wider terminal blanks the whole new line in the colour of the moment:
  // past column 80 it must stay the model's blank.
  UseAttribute(cols_ > ScreenModel::kCols ? ScreenModel::kDefaultAttribute : attribute);
  out_ +=
      "\x1b"
      "D";  // Index: scrolls the region from its bottom line.
  if (cols_ > ScreenModel::kCols) OnErase(bottom, 1, ScreenModel::kCols, attribute);
}

void TerminalConsole::OnErase(int row, int first_col, int last_col, int attribute) {
  const int shown_row = TerminalRow(row);
  last_col = std::min(last_col, LastColumn());
  if (shown_row == 0 || first_col > last_col) return;
  UseAttribute(attribute);
  GoTo(shown_row, first_col);
  if (last_col == cols_) {
    out_ += "\x1b[K";
  } else {
    out_.append(static_cast<std::size_t>(last_col - first_col + 1), ' ');
    term_col_ = last_col + 1;
  }
}

void TerminalConsole::GoTo(int row, int col) {
  if (row == term_row_ && col == term_col_) return;
  out_ += CursorPosition(row, col);
  term_row_ = row;
  term_col_ = col;
}

void TerminalConsole::UseAttribute(int attribute) {
  if (attribute == term_attribute_) return;
  out_ += Sgr(attribute);
  term_attribute_ = attribute;
}

void TerminalConsole::UseRegion(int top, int bottom) {
  if (top == term_top_ && bottom == term_bottom_) return;
  out_ += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
  term_top_ = top;
  term_bottom_ = bottom;
  // Setting the region homes the cursor on most terminals, not all.
  term_row_ = term_col_ = 0;
}

namespace {

// What the console gathers before it sends without waiting for a Flush.
constexpr std::size_t kFlushAt = 4096;

}  // namespace

void TerminalConsole::Sync() {
  const ScreenModel& s = screen();
  if (ShowsInPlace(s.ScrollTop(), s.ScrollBottom())) UseRegion(s.ScrollTop(), s.ScrollBottom());
  if (const int shown_row = TerminalRow(s.CursorRow()); shown_row != 0)
    GoTo(shown_row, std::min(s.CursorCol(), LastColumn()));
  int visible = s.CursorVisible() ? 1 : 0;
  if (visible != term_cursor_visible_) {
    out_ += visible ? "\x1b[?25h" : "\x1b[?25l";
    term_cursor_visible_ = visible;
  }
  if (out_.size() >= kFlushAt) Flush();
}

void TerminalConsole::Flush() {
  if (flushing_ || (out_.empty() && !behind_)) return;
  if (write_fd_ < 0 || output_failed_) {
    out_.clear();
    return;
  }
  if (behind_) {
    // A terminal that dropped output is not waited for: what it missed is
    // drawn whole from the model once it has room again.
    out_.clear();
    if (!HasRoom(write_fd_)) return;
    behind_ = false;
    flushing_ = true;
    out_ = "\x18";  // cancels a sequence the drop cut in two
    Redraw();
    flushing_ = false;
  }
  switch (WriteAll(write_fd_, out_, write_blocking_)) {
    case Written::kAll:
      break;
    case Written::kStalled:
      behind_ = true;
      break;
    case Written::kFailed:
      output_failed_ = true;
      break;
  }
  out_.clear();
}

std::unique_ptr<LocalConsole> MakeTerminalConsole(int in_fd, int out_fd) {
  return std::make_unique<TerminalConsole>(in_fd, out_fd);
}

}  // namespace kit
