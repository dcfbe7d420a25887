#include "kit/program.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/key_path.h"
#include "kit/console_switch.h"
#include "kit/errors.h"
#include "kit/linux_platform.h"
#include "kit/null_console.h"
#include "kit/terminal_console.h"
#include "line/gathering_port.h"
#include "line/send_watch.h"
#include "line/socket_port.h"
#include "line/telnet_port.h"
#include "line/utf8_port.h"
#include "line/system_port.h"
#include "line/termios_guard.h"

namespace kit {

namespace {

// The door's own terminal: the sysop's, in a local session or beside a serial
// line.
std::unique_ptr<LocalConsole> OwnTerminal() {
  return MakeTerminalConsole(STDIN_FILENO, STDOUT_FILENO);
}

// When the caller owns stdin/stdout, the sysop's screen is the terminal named
// by ZOLT_CONSOLE, or none at all.
std::unique_ptr<LocalConsole> ConsoleBesideTheCaller() {
  const char* path = std::getenv("ZOLT_CONSOLE");
  if (path != nullptr && *path != '\0') {
    const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return MakeTerminalConsole(fd, fd);
  }
  return std::make_unique<NullConsole>();
}

bool SameTerminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) &&
         sa.st_rdev == sb.st_rdev && isatty(a) == 1;
}

void WriteToStderr(const std::string& text) {
  if (!text.empty() && write(STDERR_FILENO, text.data(), text.size()) < 0) {
  }
}

// The door's own terminal until the caller is placed: whoever is there (the
// sysop trying the door, or a caller whose BBS runs doors on stdio) sees what
// start-up shows, but no key is read from it. Keys typed meanwhile neither
// echo nor act: the terminal is raw from the start, and what was typed is
// dropped when this console is given back. Nothing is written to the
// terminal unless start-up shows something: on the way to a session the
// terminal may turn out to be the caller's line.
class UnplacedTerminal final : public LocalConsole {
 public:
  UnplacedTerminal()
      : raw_(isatty(STDIN_FILENO) == 1 && MayUse(STDIN_FILENO) &&
             line::TermiosGuard::MakeRaw(STDIN_FILENO)) {}
  ~UnplacedTerminal() override {
    screen_.reset();
    if (!raw_) return;
    tcflush(STDIN_FILENO, TCIFLUSH);
    line::TermiosGuard::Restore(STDIN_FILENO);
  }
  UnplacedTerminal(const UnplacedTerminal&) = delete;
  UnplacedTerminal& operator=(const UnplacedTerminal&) = delete;

  void Write(std::string_view cp437) override { Screen().Write(cp437); }
  void MoveCursor(int row, int col) override { Screen().MoveCursor(row, col); }
  void ShowCursor(bool shown) override { Screen().ShowCursor(shown); }
  void SetColour(int fg, int bg) override { Screen().SetColour(fg, bg); }
  void NewLine() override { Screen().NewLine(); }
  void ClearRows(int first, int last) override { Screen().ClearRows(first, last); }
  void ScrollWholeScreen(bool whole) override { Screen().ScrollWholeScreen(whole); }
  void PutCells(int row, int col, std::string_view cp437, int attribute) override {
    Screen().PutCells(row, col, cp437, attribute);
  }
  void Beep() override { Screen().Beep(); }
  int CursorRow() const override { return screen_ ? screen_->CursorRow() : 1; }
  int CursorCol() const override { return screen_ ? screen_->CursorCol() : 1; }
  std::optional<std::string> ReadKey() override { return std::nullopt; }
  int InputFd() const override { return -1; }
  std::array<uint16_t, 2000> ScreenStore() const override {
    return screen_ ? screen_->ScreenStore() : NullConsole().ScreenStore();
  }
  void RunShell() override {}
  void Flush() override {
    if (screen_) screen_->Flush();
  }

 private:
  LocalConsole& Screen() {
    // No keyboard, and no size warning on stderr: stderr has the failure's line.
    if (!screen_ && MayUse(STDOUT_FILENO))
      screen_ = std::make_unique<TerminalConsole>(-1, STDOUT_FILENO, -1);
    if (!screen_) screen_ = std::make_unique<NullConsole>();
    return *screen_;
  }

  // A terminal whose foreground is another job is not the door's: a BBS
  // started in the background of a sysop's shell hands its doors that
  // shell's terminal, and changing its modes would stop the door.
  static bool MayUse(int fd) {
    if (isatty(fd) != 1) return true;
    const pid_t foreground = tcgetpgrp(fd);
    return foreground < 0 || foreground == getpgrp();
  }

  bool raw_;
  std::unique_ptr<LocalConsole> screen_;
};

// A serial line that is also the door's own terminal (a BBS that getty
// started on it) carries the caller: the sysop's console is then elsewhere.
bool TerminalIsTheLine(int com_port) {
  struct stat device {};
  const std::string path = line::SystemPort::DevicePath(com_port);
  if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return false;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    struct stat own {};
    if (fstat(fd, &own) == 0 && S_ISCHR(own.st_mode) && own.st_rdev == device.st_rdev) return true;
  }
  return false;
}

// How long the door waits for the BBS's server to take its connection.
constexpr int kConnectTimeoutMs = 5000;

// The caller's line the kit talks to: the machine's stdio and serial ports
// until start-up has placed the caller elsewhere, then the line made for it.
class LineSwitch final : public line::Port {
 public:
  // Every line made for the caller gives up its sends as `watch` says.
  explicit LineSwitch(line::SendWatch watch) : watch_(std::move(watch)) { system_.WatchSends(watch_); }

  // The line from now on: the ports in order, each over the one before it.
  void Use(std::vector<std::unique_ptr<line::Port>> stack) {
    stack_ = std::move(stack);
    current_ = stack_.empty() ? &system_ : stack_.back().get();
  }

  int16_t SerialOpen(int16_t port, int16_t status, bool use_fossil) override {
    return current_->SerialOpen(port, status, use_fossil);
  }
  void SerialClose() override { current_->SerialClose(); }
  void SerialCloseForReopen() override { current_->SerialCloseForReopen(); }
  ZOLT_KEY_PATH bool IsOpen() const override { return current_->IsOpen(); }
  void PurgeInput() override { current_->PurgeInput(); }
  bool DataAvailable() override { return current_->DataAvailable(); }
  ZOLT_KEY_PATH int ReceiveChar() override { return current_->ReceiveChar(); }
  ZOLT_KEY_PATH bool Buffered() const override { return current_->Buffered(); }
  ZOLT_KEY_PATH bool Await(Reflex* reflex) override { return current_->Await(reflex); }
  ZOLT_KEY_PATH void SendString(std::string_view text) override { current_->SendString(text); }
  bool NoCarrier() override { return current_->NoCarrier(); }
  void SetDtr(bool on) override { current_->SetDtr(on); }
  ZOLT_KEY_PATH bool CarrierLossRaised() const override { return current_->CarrierLossRaised(); }
  int InputFd() const override { return current_->InputFd(); }

  line::Port& system() { return system_; }
  const line::SendWatch& watch() const { return watch_; }

 private:
  line::SendWatch watch_;
  line::SystemPort system_;
  std::vector<std::unique_ptr<line::Port>> stack_;
  line::Port* current_ = &system_;
};

std::unique_ptr<line::Port> Socket(int fd, const line::SendWatch& watch) {
  auto socket = std::make_unique<line::SocketPort>(fd);
  socket->WatchSends(watch);
  return socket;
}

// Makes the caller's line that start-up chose; a socket that is not the
// caller's, or a server that cannot be reached, ends start-up.
void MakeLine(Door& door, LineSwitch& line) {
  const LineChoice& choice = door.line;
  std::vector<std::unique_ptr<line::Port>> stack;
  auto over = [&stack, &line]() -> line::Port& {
    return stack.empty() ? line.system() : *stack.back();
  };
  std::string why;
  if (choice.where == CallerLine::kSocket) {
    if (!line::CheckCallerSocket(choice.socket, why))
      ReportLineError(door, "socket " + std::to_string(choice.socket) + " is no caller: " + why);
    stack.push_back(Socket(choice.socket, line.watch()));
    if (choice.telnet) stack.push_back(std::make_unique<line::TelnetPort>(over()));
  } else if (choice.where == CallerLine::kConnect) {
    const int fd = line::ConnectTo(choice.connect_to, kConnectTimeoutMs, why);
    if (fd < 0) ReportLineError(door, "cannot connect to " + choice.connect_to + ": " + why);
    stack.push_back(Socket(fd, line.watch()));
  }
  if (choice.utf8) stack.push_back(std::make_unique<line::Utf8Port>(over()));
  line.Use(std::move(stack));
}

}  // namespace

namespace {

// The door; lines for stderr that must wait until the terminal is given back
// gather in `later`.
int RunDoor(const std::function<int(Door&)>& body, std::string& later) {
  LinuxPlatform platform;
  // A send that waits for a caller who stopped reading ends when the BBS
  // ends the node, as a wait for a key does.
  LineSwitch port({.stop = [&platform] { return platform.TerminateRequested(); }});
  // What goes to the caller leaves in one piece when the door waits.
  line::GatheringPort gathered(port);
  // Until the caller is placed, the door's terminal may be the caller's: it
  // shows start-up's messages, but gives no key.
  ConsoleSwitch console(std::make_unique<UnplacedTerminal>());
  Door door(platform, console, gathered);
  // One plain line per start-up failure for the sysop, named as the shell
  // names the program. On the terminal that start-up's screen covers, the
  // line comes once the screen is left, or it would be wiped at once.
  door.tell_sysop = [&console, &later](const std::string& what) {
    const std::string text = std::string(program_invocation_short_name) + ": " + what + "\n";
    if (!console.chosen() && SameTerminal(STDERR_FILENO, STDOUT_FILENO))
      later += text;
    else
      WriteToStderr(text);
  };
  door.caller_placed = [&console, &door, &port](CallerLine where) {
    if (console.chosen()) return;
    // Only the sysop's LOCAL and a serial line leave the door's own terminal
    // to the sysop; any other caller may be on it, or it is nobody's.
    const bool own = where == CallerLine::kLocal ||
                     (where == CallerLine::kDevice && !TerminalIsTheLine(door.s.ComPort));
    console.Choose(own ? OwnTerminal() : ConsoleBesideTheCaller());
    if (where != CallerLine::kLocal) MakeLine(door, port);
  };
  try {
    try {
      return body(door);
    } catch (const std::bad_alloc&) {
      ErrorReport(door, kErrOutOfMemory, kLocStartDoor);
    } catch (const std::exception&) {
      ErrorReport(door, kErrIllegalFunctionCall, kLocStartDoor);
    }
  } catch (const DoorExit& end) {
    return end.code;
  }
  return 0;
}

}  // namespace

int RunDoorProgram(const std::function<int(Door&)>& body) {
  std::string later;
  const int code = RunDoor(body, later);
  WriteToStderr(later);
  return code;
}

}  // namespace kit
