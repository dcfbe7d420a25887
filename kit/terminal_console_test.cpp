#include "kit/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/cp437.h"
#include "kit/keys.h"

namespace kit {
namespace {

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalConsoleTest : public testing::Test {
 protected:
  void SetUp() override { Open(25, 80); }
  void TearDown() override { Close(); }

  // A fresh terminal of this size.
  void Open(int rows, int cols) {
    Close();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
  }
  void Close() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
  }
  // The sysop drags the terminal's corner.
  void Resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  // Everything the console has sent to the terminal so far: a marker written
  // behind it arrives last, so reading up to the marker gets it all.
  std::string Drain(LocalConsole& console) {
    console.Flush();
    return Drain();
  }
  std::string Drain() {
    static const std::string kMarker = "\x1b_drained\x1b\\";
    EXPECT_EQ(write(slave_, kMarker.data(), kMarker.size()), static_cast<ssize_t>(kMarker.size()));
    std::string out;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    while (!out.ends_with(kMarker) && poll(&p, 1, 2000) > 0) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(out.ends_with(kMarker));
    if (out.ends_with(kMarker)) out.resize(out.size() - kMarker.size());
    return out;
  }

  // Keys the console reads within a second, at most count of them.
  static std::vector<std::string> ReadKeys(LocalConsole& console, std::size_t count) {
    std::vector<std::string> keys;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (auto key = console.ReadKey()) {
        keys.push_back(*key);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return keys;
  }

  int master_ = -1;
  int slave_ = -1;
};

// A terminal emulator fed with what the console sent, to compare its screen
// with the console's own model cell by cell.
class Emulator {
 public:
  explicit Emulator(int rows = 25, int cols = 80) : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int rows, int cols) {
    vterm_set_size(vt_, rows, cols);
    rows_ = rows;
    cols_ = cols;
  }

  // An 80x25 terminal shows the model cell for cell.
  void ExpectSameAs(const ScreenModel& model) const { ExpectShows(model, 24); }

  // Any terminal: rows 1-23 of the model at their places, the status lines
  // below as far as they fit (on 24 rows the one status_row names), and
  // nothing past the model's 80x25 but blanks in its default colours.
  void ExpectShows(const ScreenModel& model, int status_row) const {
    auto model_row = [&](int row) {
      if (rows_ == 24 && row == 24) return status_row;
      return row <= 25 ? row : 0;
    };
    int mismatches = 0;
    for (int row = 1; row <= rows_ && mismatches < 5; ++row) {
      for (int col = 1; col <= cols_ && mismatches < 5; ++col) {
        const int from = model_row(row);
        ScreenCell want = from != 0 && col <= 80 ? model.Cell(from, col) : ScreenCell{};
        VTermScreenCell got{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &got);
        std::string_view glyph = core::Cp437GlyphToUtf8(want.ch);
        uint32_t got_cp = got.chars[0] == 0 ? ' ' : got.chars[0];
        uint32_t want_cp = DecodeOne(glyph);
        bool same = got_cp == want_cp && VTERM_COLOR_IS_INDEXED(&got.bg) &&
                    got.bg.indexed.idx == kPcToAnsi[(want.attribute >> 4) & 7];
        // The foreground only shows where there is ink.
        if (same && want_cp != ' ' && want_cp != 0xA0) {
          same = VTERM_COLOR_IS_INDEXED(&got.fg) &&
                 got.fg.indexed.idx == kPcToAnsi[want.attribute & 7] &&
                 (got.attrs.bold != 0) == ((want.attribute & 8) != 0) &&
                 (got.attrs.blink != 0) == ((want.attribute & 128) != 0) && got.attrs.reverse == 0;
        }
        if (!same) {
          ++mismatches;
          ADD_FAILURE() << "cell " << row << "," << col << ": model char " << int(want.ch)
                        << " attr " << want.attribute << ", terminal U+" << std::hex << got_cp
                        << " fg " << std::dec << int(got.fg.indexed.idx) << " bg "
                        << int(got.bg.indexed.idx) << " bold " << got.attrs.bold;
        }
      }
    }
    if (model.CursorRow() > rows_ || (rows_ == 24 && model.CursorRow() == 25)) return;
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    EXPECT_EQ(cursor.row + 1, model.CursorRow());
    EXPECT_EQ(cursor.col + 1, std::min(model.CursorCol(), cols_));
  }

 private:
  static uint32_t DecodeOne(std::string_view s) {
    auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
    if (s.size() == 1) return b(0);
    if (s.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int cols_;
};

// A little of everything the door does to its console: colours, text that
// wraps and scrolls the window, status lines, erases, the whole screen
// scrolling once.
void PlaySession(LocalConsole& console) {
  console.SetColour(14, 1);
  console.Write("Hello\r\n\x1b[1;31mRed \x1b[5;32;44mBlink\x1b[0m plain\r\n");
  console.Write("\x01\x02\xb0\xb1\xb2\xdb\xc9\xcd\xbb\xe1\x7f\xff\r\n");
  console.Write(std::string(100, 'w'));
  console.Write("\x1b[7mrev\x1b[27m\x1b[s\x1b[5;5HX\x1b[u\tT\bB");
  console.Write("\x1b[1");
  console.Write(";33mY\x1b[0m");
  console.MoveCursor(20, 1);
  for (int i = 0; i < 6; ++i) {
    console.Write("line " + std::to_string(i));
    console.NewLine();
  }
  console.PutCells(24, 1, std::string(80, ' '), 0x70);
  console.PutCells(24, 1, "7 (38400) Some Caller", 0x70);
  console.PutCells(25, 1, std::string(80, ' '), 0x70);
  console.PutCells(25, 70, "12:34", 0x4E);
  console.PutCells(24, 76, std::string("\x1b\x07\x18XYZ", 6), 0xCF);
  console.Write("\x1b[22;70H\x1b[K\x1b[21;5H\x1b[1K\x1b[23;75Hedge of window");
  console.SetColour(7, 4);
  console.ClearRows(3, 4);
  console.MoveCursor(10, 79);
  console.Write("ab");
  console.ScrollWholeScreen(true);
  console.MoveCursor(25, 1);
  console.NewLine();
  console.PutCells(25, 1, "second status line", 0x70);
  console.ScrollWholeScreen(false);
  console.MoveCursor(23, 1);
  console.Write("\x1b[44mblue to the end\x1b[K");
  console.NewLine();
}

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

TEST_F(TerminalConsoleTest, SetsUpAndGivesBackTheTerminal) {
  termios before{};
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  {
    TerminalConsole console(slave_, slave_);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    std::string start = Drain(console);
    EXPECT_NE(start.find("\x1b[2J"), std::string::npos) << start;
    EXPECT_NE(start.find("\x1b[1;23r"), std::string::npos) << start;
    EXPECT_NE(start.find("\x1b[1;1H"), std::string::npos) << start;
    EXPECT_NE(start.find("\x1b[?25h"), std::string::npos) << start;
  }
  std::string end = Drain();
  EXPECT_NE(end.find("\x1b[r"), std::string::npos) << end;
  EXPECT_NE(end.find("\x1b[0m"), std::string::npos) << end;
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos) << end;
  EXPECT_NE(end.find("\x1b[25;1H"), std::string::npos) << end;
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_TRUE(SameMode(before, after));
}

TEST_F(TerminalConsoleTest, TextReachesTheTerminalAsUtf8) {
  TerminalConsole console(slave_, slave_);
  Drain(console);
  console.Write("\xc9\xcd\xbb \xdb\x18\x01 ok");
  std::string out = Drain(console);
  EXPECT_NE(out.find("╔═╗ █↑☺ ok"), std::string::npos) << out;
  EXPECT_EQ(out.find('\xdb'), std::string::npos);  // no raw PC bytes
}

TEST_F(TerminalConsoleTest, PutCellsKeepsTheDoorCursor) {
  TerminalConsole console(slave_, slave_);
  console.MoveCursor(5, 7);
  Drain(console);
  console.PutCells(24, 1, "status", 0x70);
  EXPECT_EQ(Drain(console),
            "\x1b"
            "7\x1b[24;1H\x1b[0;30;47mstatus\x1b"
            "8");
  EXPECT_EQ(console.CursorRow(), 5);
  EXPECT_EQ(console.CursorCol(), 7);
  console.PutCells(24, 81, "x", 0x70);  // entirely off the screen
  EXPECT_EQ(Drain(console), "");
}

TEST_F(TerminalConsoleTest, CursorVisibilityAndBeep) {
  TerminalConsole console(slave_, slave_);
  Drain(console);
  console.ShowCursor(false);
  EXPECT_EQ(Drain(console), "\x1b[?25l");
  console.Beep();
  EXPECT_EQ(Drain(console), "\a");
  EXPECT_EQ(console.beeps(), 1);
  console.Write("\a");  // a bell in the text is the caller's, not the sysop's
  EXPECT_EQ(Drain(console), "");
}

TEST_F(TerminalConsoleTest, DrawingIsGatheredUntilFlushedOrLarge) {
  TerminalConsole console(slave_, slave_);
  Drain(console);
  console.MoveCursor(2, 1);
  console.Write("one");
  console.PutCells(24, 1, "status", 0x70);
  EXPECT_EQ(Drain(), "");  // nothing sent yet
  const std::string drawn = Drain(console);
  EXPECT_NE(drawn.find("one"), std::string::npos);
  EXPECT_NE(drawn.find("status"), std::string::npos);
  // A large drawing leaves without waiting for the flush.
  for (int i = 0; i < 80; ++i) console.Write(std::string(79, 'x') + "\r\n");
  EXPECT_GE(Drain().size(), 4096u);
}

// The terminal must end up showing exactly the model's screen.
TEST_F(TerminalConsoleTest, TerminalShowsWhatTheModelHolds) {
  Emulator emulator;
  TerminalConsole console(slave_, slave_);
  console.SetColour(14, 1);
  console.Write("Hello\r\n\x1b[1;31mRed \x1b[5;32;44mBlink\x1b[0m plain\r\n");
  console.Write("\x01\x02\xb0\xb1\xb2\xdb\xc9\xcd\xbb\xe1\x7f\xff\r\n");
  console.Write(std::string(100, 'w'));
  console.Write("\x1b[7mrev\x1b[27m\x1b[s\x1b[5;5HX\x1b[u\tT\bB");
  console.Write("\x1b[1");
  console.Write(";33mY\x1b[0m");
  console.MoveCursor(20, 1);
  for (int i = 0; i < 6; ++i) {
    console.Write("line " + std::to_string(i));
    console.NewLine();
  }
  console.PutCells(24, 1, std::string(80, ' '), 0x70);
  console.PutCells(24, 1, "7 (38400) Some Caller", 0x70);
  console.PutCells(25, 70, "12:34", 0x4E);
  console.PutCells(24, 76, std::string("\x1b\x07\x18XYZ", 6), 0xCF);
  console.Write("\x1b[22;70H\x1b[K\x1b[21;5H\x1b[1K\x1b[23;75Hedge of window");
  console.SetColour(7, 4);
  console.ClearRows(3, 4);
  console.MoveCursor(10, 79);
  console.Write("ab");
  console.ScrollWholeScreen(true);
  console.MoveCursor(25, 1);
  console.NewLine();
  console.ScrollWholeScreen(false);
  console.MoveCursor(23, 1);
  console.ShowCursor(false);
  emulator.Feed(Drain(console));
  emulator.ExpectSameAs(console.screen());
}

// Whatever bytes the door writes, terminal and model agree.
TEST_F(TerminalConsoleTest, RandomWritesKeepTerminalAndModelTogether) {
  Emulator emulator;
  TerminalConsole console(slave_, slave_);
  std::mt19937 rng(77);
  const std::string alphabet = "\x1b[;0123456789HfABCDJKmsu\r\n\b\tabc\xdb\x01";
  for (int round = 0; round < 300; ++round) {
    std::string chunk;
    int length = static_cast<int>(rng() % 30);
    for (int i = 0; i < length; ++i) chunk.push_back(alphabet[rng() % alphabet.size()]);
    console.Write(chunk);
    if (round % 50 == 0) console.ScrollWholeScreen(round % 100 == 0);
    if (round % 7 == 0) {
      console.PutCells(static_cast<int>(rng() % 25) + 1, static_cast<int>(rng() % 80) + 1, "st",
                       static_cast<int>(rng() % 256));
    }
    emulator.Feed(Drain(console));
  }
  emulator.ExpectSameAs(console.screen());
}

// The door window keeps rows 1-23 and columns 1-80 whatever the terminal's
// size; the status lines take the rows below as far as they fit. On 24 rows
// the second shows in the first one's place while the sysop holds the help;
// a smaller terminal shows what fits, and says once what it needs.
TEST_F(TerminalConsoleTest, EachTerminalSizeShowsTheWindowAndTheStatusLinesThatFit) {
  struct Case {
    int rows, cols;
    bool too_small;
  } cases[] = {{24, 80, false}, {25, 80, false}, {50, 132, false}, {20, 60, true}, {24, 79, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    Open(c.rows, c.cols);
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    Emulator emulator(c.rows, c.cols);
    {
      TerminalConsole console(slave_, slave_, told[1]);
      PlaySession(console);
      emulator.Feed(Drain(console));
      emulator.ExpectShows(console.screen(), 24);
      console.PreferStatusRow(25);
      emulator.Feed(Drain(console));
      emulator.ExpectShows(console.screen(), 25);
      console.Write("more\r\n");
      console.PutCells(24, 1, "first line again", 0x70);
      console.PreferStatusRow(24);
      emulator.Feed(Drain(console));
      emulator.ExpectShows(console.screen(), 24);
    }
    close(told[1]);
    char buffer[256];
    const ssize_t n = read(told[0], buffer, sizeof buffer);
    close(told[0]);
    const std::string line(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (c.too_small) {
      EXPECT_NE(line.find("80x24"), std::string::npos) << line;
      EXPECT_NE(line.find(std::to_string(c.cols) + "x" + std::to_string(c.rows)), std::string::npos)
          << line;
      EXPECT_EQ(line.find('\n'), line.size() - 1) << line;  // one line
    } else {
      EXPECT_EQ(line, "");
    }
  }
}

// A resized terminal gets the model drawn again at its new size, and the
// window change wakes the door rather than killing it.
TEST_F(TerminalConsoleTest, ResizedTerminalIsDrawnAgainFromTheModel) {
  Emulator emulator(25, 80);
  TerminalConsole console(slave_, slave_);
  PlaySession(console);
  emulator.Feed(Drain(console));
  struct Size {
    int rows, cols;
  } sizes[] = {{24, 80}, {50, 132}, {20, 60}, {25, 80}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    Resize(size.rows, size.cols);
    emulator.Resize(size.rows, size.cols);
    raise(SIGWINCH);
    EXPECT_FALSE(console.ReadKey());
    console.Write("after\r\n");
    emulator.Feed(Drain(console));
    emulator.ExpectShows(console.screen(), 24);
  }
}

TEST_F(TerminalConsoleTest, KeysTypedOnTheTerminalComeOutDecoded) {
  TerminalConsole console(slave_, slave_);
  EXPECT_EQ(console.InputFd(), slave_);
  std::string typed = "x\x1b[A\x7f\x1bOP\r\x1b[21~";
  ASSERT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::vector<std::string> want = {"x",  ExtendedKey(72), "\b", ExtendedKey(59),
                                   "\r", ExtendedKey(68)};
  EXPECT_EQ(ReadKeys(console, want.size()), want);
  EXPECT_FALSE(console.ReadKey());
}

TEST_F(TerminalConsoleTest, HungUpTerminalGivesNoKeysAndNoDescriptor) {
  auto console = MakeTerminalConsole(slave_, slave_);
  close(master_);
  master_ = -1;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(console->ReadKey());
  EXPECT_EQ(console->InputFd(), -1);
  console->Write("still alive\r\n");  // output errors are ignored
  console->PutCells(24, 1, "x", 7);
  console.reset();
}

// Nobody reads the terminal: the console gives up on it after one stall,
// waits no more, and draws the whole screen again once it takes output.
TEST_F(TerminalConsoleTest, UnreadTerminalHoldsNothingAndIsDrawnWholeWhenRead) {
  TerminalConsole console(slave_, slave_);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; ++i) {
    console.Write("\x1b[2J\x1b[" + std::to_string(30 + i % 8) + "m");
    for (int row = 1; row <= 23; ++row)
      console.Write("\x1b[" + std::to_string(row) + ";1H" + std::string(79, static_cast<char>('a' + (i + row) % 26)));
    console.PutCells(24, 1, "status " + std::to_string(i), 0x70);
    console.Flush();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));

  // The sysop's terminal reads again: whatever arrived is taken in, and the
  // next flush brings the whole screen.
  Emulator emulator;
  char buffer[65536];
  pollfd p{master_, POLLIN, 0};
  while (poll(&p, 1, 200) > 0) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    emulator.Feed(std::string(buffer, static_cast<std::size_t>(n)));
  }
  console.Write("\x1b[23;1Hback");
  emulator.Feed(Drain(console));
  emulator.ExpectSameAs(console.screen());
}

TEST(TerminalConsolePipes, ClosedKeyboardAndClosedScreenAreHarmless) {
  int keyboard[2];
  int screen[2];
  ASSERT_EQ(pipe(keyboard), 0);
  ASSERT_EQ(pipe(screen), 0);
  ASSERT_EQ(write(keyboard[1], "ab", 2), 2);
  close(keyboard[1]);
  close(screen[0]);
  {
    TerminalConsole console(keyboard[0], screen[1]);  // already writing to a closed pipe
    EXPECT_EQ(console.ReadKey(), "a");
    EXPECT_EQ(console.ReadKey(), "b");
    EXPECT_FALSE(console.ReadKey());
    EXPECT_EQ(console.InputFd(), -1);
    console.Write("nobody reads this");
  }
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  close(keyboard[0]);
  close(screen[1]);
}

}  // namespace
}  // namespace kit
