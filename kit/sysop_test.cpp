/*
 * Tests sysop chat, the command shell and the repaint that restores the caller's screen, driving a
 * DoorHarness whose fake clock and keyboard are scripted. A second group runs
 * TerminalConsole::RunShell against a real pseudo-terminal. SysopTypesAt queues local keys by fake
 * time, the harness port supplies the caller's keys and answers, and SnapshotWhenSent captures the
 * caller's screen at one point of the output. CommandPrompt stands for the prompt that the sysop
 * key interrupts. After Run returns, ExpectScoreLine checks that a line drawn beforehand came back
 * on both screens.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/display.h"
#include "kit/door.h"
#include "kit/input.h"
#include "kit/model_console.h"
#include "kit/status.h"
#include "kit/terminal_console.h"
#include "tests/support/door_harness.h"

namespace {

using testing_support::DoorHarness;
using testing_support::FakePlatform;
using testing_support::TempDir;

constexpr char kF5[] = "\x1b[15~";
constexpr char kF10[] = "\x1b[21~";

// The sysop presses keys at these times (seconds from the start); a key ends
// the door's wait, as the keyboard's descriptor would.
void SysopTypesAt(FakePlatform& sys, kit::ModelConsole& console,
                  std::vector<std::pair<double, std::string>> script) {
  // Shared by both lambdas below, so the tick hook and the next-input deadline agree on which key
  // comes next.
  auto next = std::make_shared<size_t>(0);
  auto due = [&sys, &console, script, next] {
    // Pushes every key whose time has passed, in script order. An entry at 20 s goes out on the
    // first tick at or after 20000 ms.
    while (*next < script.size() && sys.elapsed_ms >= script[*next].first * 1000)
      console.PushKeys(script[(*next)++].second);
  };
  due();
  sys.on_tick = due;
  // Tells the fake platform when the next key is due; nothing once the script is used up.
  sys.next_input.push_back([script, next]() -> std::optional<int64_t> {
    if (*next >= script.size()) return std::nullopt;
    return static_cast<int64_t>(script[*next].first * 1000);
  });
}

// The caller's rows as they were when the door first sent `marker`.
void SnapshotWhenSent(DoorHarness& h, std::string marker, std::vector<std::string>& rows) {
  // The previous handler is called first, so the caller's emulated screen already holds these
  // bytes when the rows are copied.
  auto feed = h.port.on_send;
  h.port.on_send = [&h, feed, marker, &rows](std::string_view bytes) {
    feed(bytes);
    // Searching all output sent so far finds a marker split across sends; rows.empty() keeps only
    // the first capture.
    if (rows.empty() && h.port.sent.find(marker) != std::string::npos)
      for (int r = 1; r <= 25; ++r) rows.push_back(h.caller.Row(r));
  };
}

void CommandPrompt(kit::Door& d) {
  // A one-key prompt on row 21. The sysop keys arrive while it waits, and the caller's q, typed
  // after the repaint, ends it.
  kit::PromptInput(d, {.maxLen = 1, .echoFg = kit::kBrightWhite, .autoEnter = 1,
                       .prompt = "Enter command: ", .promptFg = kit::kYellow, .row = 21, .col = 1,
                       .echo = 1});
}

void ExpectScoreLine(DoorHarness& h, const kit::ModelConsole& console) {
  // Caller rows come back without trailing blanks, so column 10 follows nine spaces.
  EXPECT_EQ(h.caller.Row(5), std::string(9, ' ') + "Score line");
  EXPECT_EQ(h.caller.Foreground(5, 10), kit::kYellow);
  EXPECT_EQ(h.caller.Background(5, 10), kit::kBlue);
  EXPECT_EQ(console.screen().Cell(5, 10).attribute, kit::Attribute(kit::kYellow, kit::kBlue));
  EXPECT_EQ(h.caller.Row(21), "Enter command: q");
}

TEST(SysopChatTest, BothSidesTypeAndTheTimeIsGivenBack) {
  struct Case {
    core::DateTime start;
    std::string began, ended;
    bool display;
  } cases[] = {
      {{2026, 12, 12, 15, 0, 0, 0}, "15:00", "15:04", true},
      // Across midnight the chat still lasts four minutes, not minus a day.
      {{2026, 12, 12, 23, 58, 0, 0}, "23:58", "00:02", false},
  };
  // ESC at 240 s means four minutes, 15:00 to 15:04. Across midnight, 00:02 is minute 2 against
  // 1438, and 2-1438+1440 = 4, so both cases expect TimeAdjust -4.
  for (const Case& c : cases) {
    DoorHarness h;
    h.sys.SetStart(c.start);
    h.RemoteAnsiCaller();
    kit::Door& d = h.door;
    d.s.ScreenDisplay = c.display;
    kit::StatusLines(d);
    ASSERT_EQ(d.s.MinutesLeftNow, 60);
    kit::ShowText(d, "Score line", {.fg = kit::kYellow, .bg = kit::kBlue, .row = 5, .col = 10});

    // The caller's line at 10 s lands on row 3 and the sysop's line at 20 s on row 4.
    h.port.TypeAt(10, "hi sysop\r");
    // F10 during the chat is ignored; ESC ends it.
    SysopTypesAt(h.sys, h.console, {{0, kF10}, {20, "hello caller\r"}, {30, kF10}, {240, "\x1b"}});
    // Enter answers the press-enter prompt that comes before the repaint.
    h.port.Answer("to Continue", "\r");
    h.port.TypeAt(250, "q");
    std::vector<std::string> during;
    SnapshotWhenSent(h, "Sysop CHAT ended", during);

    EXPECT_EQ(h.Run([&] { CommandPrompt(d); }), -1) << c.began;
    ASSERT_EQ(during.size(), 25u);
    EXPECT_EQ(during[0], "Sysop CHAT active at " + c.began);
    EXPECT_EQ(during[2], "hi sysop");
    EXPECT_EQ(during[3], "hello caller");
    EXPECT_EQ(during[6], "Sysop CHAT ended at " + c.ended);
    // A count of one proves the F10 at 30 s did not start a chat inside the chat.
    size_t chats = 0;
    for (size_t at = h.port.sent.find("CHAT active"); at != std::string::npos;
         at = h.port.sent.find("CHAT active", at + 1))
      ++chats;
    EXPECT_EQ(chats, 1u);

    EXPECT_EQ(d.s.TimeAdjust, -4);
    // The four chat minutes were given back, so 60 remain although the clock moved.
    EXPECT_EQ(d.s.MinutesLeftNow, 60);
    EXPECT_EQ(d.ChatActive, 0);
    EXPECT_EQ(d.s.ScreenDisplay, c.display);
    EXPECT_EQ(d.InputLine, "q");
    if (c.display) {
      ExpectScoreLine(h, h.console);
    } else {
      // Back to a dark local screen; the caller gets the (blank) stored one.
      EXPECT_EQ(h.console.screen().RowText(5), std::string(80, ' '));
      EXPECT_EQ(h.caller.Row(5), "");
    }
  }
}

// The command interpreter takes the sysop ten minutes.
class SlowShellConsole : public kit::ModelConsole {
 public:
  explicit SlowShellConsole(FakePlatform& sys) : sys_(sys) {}
  // Moves the fake clock on ten minutes, so the test can see that time count against the caller.
  void RunShell() override {
    ModelConsole::RunShell();
    sys_.Advance(10 * 60 * 1000);
  }

 private:
  FakePlatform& sys_;
};

TEST(SysopShellTest, ShellRunsAndTheScreenComesBack) {
  DoorHarness h;
  h.RemoteAnsiCaller();
  SlowShellConsole console(h.sys);
  // A door of its own, so that its RunShell call reaches this console; the session is copied from
  // the harness door.
  kit::Door d{h.sys, console, h.port};
  d.s = h.door.s;
  d.carrier_event_armed = true;
  kit::StatusLines(d);
  kit::ShowText(d, "Score line", {.fg = kit::kYellow, .bg = kit::kBlue, .row = 5, .col = 10});

  SysopTypesAt(h.sys, console, {{0, kF5}});
  h.port.Answer("to Continue", "\r");
  // 605 s falls after the ten shell minutes and the press-enter answer.
  h.port.TypeAt(605, "q");
  std::vector<std::string> back;
  SnapshotWhenSent(h, "to Continue", back);

  // Ten minutes away from the caller end nothing: the shell is not idleness.
  EXPECT_EQ(h.Run([&] { CommandPrompt(d); }), -1);
  EXPECT_EQ(console.shell_runs(), 1);
  const size_t left = h.port.sent.find("\x1b[1;31;40mSysop has exited to DOS ...");
  ASSERT_NE(left, std::string::npos);
  EXPECT_LT(left, h.port.sent.find("I'm back. Thanks for waiting!"));
  ASSERT_EQ(back.size(), 25u);
  EXPECT_EQ(back[2], std::string(24, ' ') + "I'm back. Thanks for waiting!");
  // The time in the shell counts as used.
  EXPECT_EQ(d.s.MinutesLeftNow, 50);
  EXPECT_EQ(d.InputLine, "q");
  ExpectScoreLine(h, console);
}

TEST(RepaintScreenTest, ReproducesTheCellsOfTheDoorWindow) {
  DoorHarness h;
  h.RemoteAnsiCaller();
  kit::ScreenStoreCells store;
  store.fill(static_cast<uint16_t>(' ' | (7 << 8)));
  // Packs the character into the low byte and the attribute into the high byte, the layout
  // RepaintScreen reads.
  auto put = [&](int row, int col, const std::string& text, int attribute) {
    for (size_t i = 0; i < text.size(); ++i)
      store[static_cast<size_t>((row - 1) * 80 + col - 1) + i] =
          static_cast<uint16_t>(static_cast<unsigned char>(text[i]) | (attribute << 8));
  };
  // Colour changes between neighbouring cells, blinking cells, a full 80-column row, the last cell
  // of row 23, and a row 24 text that must stay undrawn because only rows 1 to 23 are repainted.
  put(1, 1, "Hello", kit::Attribute(kit::kYellow, kit::kBlue));
  put(1, 6, "World", kit::Attribute(kit::kLightRed, kit::kBlack, true));
  put(1, 11, "dim", kit::Attribute(kit::kBrown, kit::kBlack, true));
  put(2, 1, "a", kit::Attribute(kit::kGreen, kit::kBlack));
  put(2, 2, "b", kit::Attribute(kit::kCyan, kit::kRed));
  put(2, 3, "{c}", kit::Attribute(kit::kDarkGrey, kit::kLightGrey));
  put(12, 40, "x", kit::Attribute(kit::kDarkGrey, kit::kBrown));
  put(22, 1, std::string(80, '='), kit::Attribute(kit::kLightMagenta, kit::kCyan));
  put(23, 80, "!", kit::Attribute(kit::kBrightWhite, kit::kMagenta));
  put(24, 1, "STATUS", kit::Attribute(kit::kBlack, kit::kLightGrey));

  kit::RepaintScreen(h.door, store);

  for (int r = 1; r <= 23; ++r) {
    // Caller rows are trimmed, so the padding lets every column be indexed.
    const std::string row = h.caller.Row(r) + std::string(80, ' ');
    for (int c = 1; c <= 80; ++c) {
      const uint16_t cell = store[static_cast<size_t>((r - 1) * 80 + c - 1)];
      const int attribute = cell >> 8;
      ASSERT_EQ(row[static_cast<size_t>(c - 1)], static_cast<char>(cell & 0xFF)) << r << "," << c;
      // Foreground is the low four bits, background the next three, and blink the top bit.
      ASSERT_EQ(h.caller.Foreground(r, c), attribute & 15) << r << "," << c;
      ASSERT_EQ(h.caller.Background(r, c), (attribute >> 4) & 7) << r << "," << c;
      ASSERT_EQ(h.caller.Blinking(r, c), (attribute & 128) != 0) << r << "," << c;
    }
  }
  EXPECT_EQ(h.caller.Row(24), "");
  const kit::ScreenStoreCells local = h.console.ScreenStore();
  // The local console must match the store as well, including the cells scrolled away when full
  // rows wrapped.
  for (size_t i = 0; i < 23 * 80; ++i) ASSERT_EQ(local[i], store[i]) << i;
}

// SHELL set for one test.
class ShellVariable {
 public:
  explicit ShellVariable(const std::string& value) {
    if (const char* old = getenv("SHELL")) old_ = old;
    setenv("SHELL", value.c_str(), 1);
  }
  ~ShellVariable() {
    if (old_.empty())
      unsetenv("SHELL");
    else
      setenv("SHELL", old_.c_str(), 1);
  }

 private:
  std::string old_;
};

// A pseudo-terminal as the sysop's terminal, its output collected meanwhile
// so that a long redraw never blocks on a full buffer.
class PtyTerminal {
 public:
  PtyTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // A 25x80 size, so TerminalConsole has room for its window and status row and gives no size
    // warning.
    ok_ = openpty(&master_, &slave_, nullptr, nullptr, &size) == 0;
    if (ok_) reader_ = std::thread([this] { Collect(); });
  }
  ~PtyTerminal() {
    // The reader checks stop_ between polls; joining before closing keeps it off a closed
    // descriptor.
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  bool ok() const { return ok_; }
  int slave() const { return slave_; }
  void Type(const std::string& text) {
    ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Everything the terminal received, once it has been quiet for a moment.
  std::string Output() {
    // Samples the buffer every 20 ms for at most about two seconds and stops once two samples
    // match.
    size_t seen = SIZE_MAX;
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard<std::mutex> lock(mutex_);
      if (out_.size() == seen) break;
      seen = out_.size();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return out_;
  }

 private:
  void Collect() {
    char buffer[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard<std::mutex> lock(mutex_);
      out_.append(buffer, static_cast<size_t>(n));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string out_;
  std::thread reader_;
};

TEST(TerminalShellTest, ShellGetsTheTerminalInItsOwnModesAndTheScreenIsDrawnAgain) {
  TempDir dir;
  // The shell gets -i as its only argument, so the script prints "in the shell -i" and records the
  // terminal modes it was given.
  dir.Write("shell.sh",
            "#!/bin/sh\n"
            "echo \"in the shell $1\"\n"
            "stty -a > modes.txt\n");
  ASSERT_EQ(chmod(dir.File("shell.sh").c_str(), 0755), 0);
  ShellVariable shell(dir.File("shell.sh"));
  PtyTerminal term;
  ASSERT_TRUE(term.ok());
  {
    kit::TerminalConsole console(term.slave(), term.slave());
    // Drawn before the shell, to be found again in the redraw afterwards.
    console.PutCells(3, 5, "Hello", kit::Attribute(kit::kYellow, kit::kBlue));
    const size_t before = term.Output().size();
    console.RunShell();
    const std::string after = term.Output().substr(before);

    const size_t shell_said = after.find("in the shell -i");
    ASSERT_NE(shell_said, std::string::npos);
    // The scroll region is reset before the shell writes anything.
    EXPECT_LT(after.find("\x1b[r"), shell_said);  // the whole screen scrolls for it
    EXPECT_NE(after.find("Hello", shell_said), std::string::npos);
    EXPECT_NE(after.find("\x1b[1;23r", shell_said), std::string::npos);
    const std::string modes = dir.Read("modes.txt");
    // icanon and echo in the shell's view show that the raw mode was undone first.
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
    termios now{};
    ASSERT_EQ(tcgetattr(term.slave(), &now), 0);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);  // raw again for the door
  }
  // Once the console is destroyed, the terminal has its canonical mode back.
  termios given_back{};
  ASSERT_EQ(tcgetattr(term.slave(), &given_back), 0);
  EXPECT_NE(given_back.c_lflag & ICANON, 0u);
}

TEST(TerminalShellTest, FallsBackToTheSystemShell) {
  TempDir dir;
  // SHELL names a missing file, so the first exec fails and /bin/sh -i runs instead.
  ShellVariable shell(dir.File("no-such-shell"));
  PtyTerminal term;
  ASSERT_TRUE(term.ok());
  kit::TerminalConsole console(term.slave(), term.slave());
  // Typed before RunShell; the pseudo-terminal holds the line until the fallback shell reads it.
  term.Type("echo fallback > fallback.txt; exit\n");
  console.RunShell();
  EXPECT_EQ(dir.Read("fallback.txt"), "fallback\n");
}

TEST(TerminalShellTest, NoShellWithoutATerminal) {
  TempDir dir;
  dir.Write("shell.sh", "#!/bin/sh\necho ran > ran.txt\n");
  ASSERT_EQ(chmod(dir.File("shell.sh").c_str(), 0755), 0);
  ShellVariable shell(dir.File("shell.sh"));
  int fds[2];
  // A pipe is not a terminal, so RunShell returns at once and the script never writes ran.txt.
  ASSERT_EQ(pipe(fds), 0);
  {
    kit::TerminalConsole console(fds[0], fds[1]);
    console.RunShell();
  }
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(dir.Exists("ran.txt"));
}

}  // namespace
