/*
 * Exercises SystemPort and TermiosGuard against real pseudo-terminals, pipes and sockets. UART
 * cases point ZOLT_COM2 at a pseudo-terminal slave and play the caller on its master. FOSSIL cases
 * move a connection onto stdin/stdout inside a forked child, so the test process's own stdio stays
 * untouched. A child cannot report through gtest, so it collects failed check labels in Checks and
 * hands them to InChild through a pipe, where an empty report means every check held. Reads run
 * against deadlines (ReadFor, Receive) and every forked child sets alarm(5), so a port that hangs
 * ends its case instead of the run.
 */
#include "line/system_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "line/termios_guard.h"

namespace line {
namespace {

// Owns both ends of a pseudo-terminal. If openpty fails, the descriptors stay -1 and path stays
// empty, which is why each test asserts on slave first.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;

  Pty() {
    // ttyname is only asked for once openpty has succeeded, since slave is otherwise -1.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) path = ttyname(slave);
  }
  ~Pty() {
    CloseMaster();
    if (slave >= 0) close(slave);
  }
  // Closing the master is how the tests make the port's other side hang up. Resetting master to -1
  // keeps the destructor from closing it a second time.
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
};

// Each byte value 0 to 255 once, in order, so a pass-through check covers NUL, XON/XOFF and the
// high bytes together.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

termios Modes(int fd) {
  // Value-initialised, so a failed tcgetattr on something that is no terminal gives all-zero modes
  // rather than indeterminate ones.
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

// Compares only the mode flags, control characters and speeds, so differences in other members or
// padding cannot make equal modes look different.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Raw as the tests mean it: no line editing, echo, signals or output processing, no CR/NL
// translation or stripping, and a read returns once one byte is there (VMIN 1).
bool IsRaw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_oflag & OPOST) == 0 &&
         (t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP)) == 0 && t.c_cc[VMIN] == 1;
}

bool WriteAll(int fd, const std::string& data) {
  // Loops over partial writes. A write of zero or less (EAGAIN, a closed reader, EINTR) ends it
  // with false and is never retried.
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Up to size bytes, for at most timeout_ms.
std::string ReadFor(int fd, std::size_t size, int timeout_ms = 1000) {
  std::string got;
  // The deadline is fixed once, so the whole read is bounded rather than each poll.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got.size() < size) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // Ends on the deadline, a poll timeout or a poll error. A hang-up also wakes poll; the read
    // then returns 0 and the loop breaks at the next check.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[4096];
    // Asks for no more than is still wanted, so a byte meant for a later ReadFor is not consumed
    // here.
    ssize_t n = read(fd, buf, std::min(sizeof buf, size - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Bytes received by the port (0 included), waiting on its InputFd.
std::string Receive(SystemPort& port, std::size_t size, int timeout_ms = 1000) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got.size() < size && std::chrono::steady_clock::now() < end) {
    // Drains the port's buffer before waiting, as the port requires, because InputFd only shows
    // what is still in the kernel. DataAvailable, not ReceiveChar's 0, decides that a byte is
    // there, so a NUL is received as data.
    if (port.DataAvailable()) {
      got += static_cast<char>(port.ReceiveChar());
      continue;
    }
    pollfd p{port.InputFd(), POLLIN, 0};
    // The poll result is ignored: the loop checks DataAvailable again either way. The 20 ms slice
    // keeps a missed wake-up from running past the deadline.
    poll(&p, 1, 20);
  }
  return got;
}

std::string Without(std::string bytes, std::string_view drop) {
  // Used to strip XON and XOFF, which a UART line with IXON/IXOFF consumes as flow control instead
  // of delivering.
  std::erase_if(bytes, [&](char c) { return drop.find(c) != std::string_view::npos; });
  return bytes;
}

// Runs body in a forked child (SIGPIPE ignored, as the program's main does)
// and returns what it reported: empty when every check held.
std::string InChild(const std::function<std::string()>& body) {
  int report[2];
  if (pipe(report) != 0) return "pipe failed";
  pid_t pid = fork();
  // Only the child runs body. The parent waits for its report and its exit.
  if (pid == 0) {
    close(report[0]);
    // After 5 s, SIGALRM's default action kills a stuck child. The parent then sees WIFSIGNALED
    // and appends the signal to the report.
    alarm(5);
    signal(SIGPIPE, SIG_IGN);
    std::string result = body();
    // _exit rather than exit, so the forked copy does not run exit handlers or static destructors
    // it inherited from the test process. Exit code 3 marks a report that could not be written.
    if (!WriteAll(report[1], result)) _exit(3);
    _exit(0);
  }
  // The parent must close its write end. Otherwise the report pipe never reaches end of file at
  // the child's exit, and ReadFor waits out its whole deadline.
  close(report[1]);
  // 10 s is longer than the child's 5 s alarm, so the read normally ends at the child's exit
  // rather than at its own deadline.
  std::string result = ReadFor(report[0], 4096, 10000);
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The appended note makes the result non-empty, so a killed child fails the EXPECT_EQ against
  // "".
  if (WIFSIGNALED(status)) result += " child killed by signal " + std::to_string(WTERMSIG(status));
  return result;
}

// Collects failed checks in a child, where gtest cannot report.
struct Checks {
  std::string failed;
  // Each failed check adds its label followed by "; ". The parent prints the accumulated labels
  // when the report is not empty.
  void operator()(bool ok, const char* what) {
    if (!ok) failed += std::string(what) + "; ";
  }
};

// ---- TermiosGuard ----

TEST(TermiosGuardTest, MakeRawKeepsSpeedAndRestoreGivesModesBack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios t = Modes(pty.slave);
  // A non-default speed shows that MakeRaw keeps the line's speed rather than resetting it.
  cfsetispeed(&t, B2400);
  cfsetospeed(&t, B2400);
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &t), 0);
  const termios original = Modes(pty.slave);

  ASSERT_TRUE(TermiosGuard::MakeRaw(pty.slave));
  termios raw = Modes(pty.slave);
  EXPECT_TRUE(IsRaw(raw));
  // Plain MakeRaw, with no options, turns software flow control off and sets 8-bit characters.
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B2400));
  // CLOCAL and HUPCL are left as they were, so MakeRaw does not decide hang-up behaviour.
  EXPECT_EQ(raw.c_cflag & (CLOCAL | HUPCL), original.c_cflag & (CLOCAL | HUPCL));

  TermiosGuard::Restore(pty.slave);
  EXPECT_TRUE(SameModes(Modes(pty.slave), original));
  TermiosGuard::Restore(pty.slave);  // nothing held: no change
  EXPECT_TRUE(SameModes(Modes(pty.slave), original));
}

// Two descriptors of one terminal each take a hold. Restores unwind like a stack: each gives back
// the modes that were in force when that holder made the terminal raw.
TEST(TermiosGuardTest, HoldersOfOneTerminalStack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  int second = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(second, 0);
  const termios original = Modes(pty.slave);

  ASSERT_TRUE(TermiosGuard::MakeRaw(pty.slave));
  RawOptions flow;
  flow.xon_xoff = true;
  ASSERT_TRUE(TermiosGuard::MakeRaw(second, flow));
  // The second holder's XON/XOFF option shows in the shared terminal modes, read through the first
  // descriptor.
  EXPECT_NE(Modes(pty.slave).c_iflag & IXON, 0u);

  TermiosGuard::Restore(second);  // back to the first holder's mode
  EXPECT_TRUE(IsRaw(Modes(pty.slave)));
  EXPECT_EQ(Modes(pty.slave).c_iflag & IXON, 0u);
  TermiosGuard::Restore(pty.slave);
  EXPECT_TRUE(SameModes(Modes(pty.slave), original));
  close(second);
}

TEST(TermiosGuardTest, RefusesWhatIsNoTerminal) {
  // Pipe descriptors and -1 are refused by MakeRaw. Restore on them must return harmlessly, since
  // nothing was held.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(TermiosGuard::MakeRaw(fds[0]));
  EXPECT_FALSE(TermiosGuard::MakeRaw(-1));
  TermiosGuard::Restore(fds[0]);
  TermiosGuard::Restore(-1);
  close(fds[0]);
  close(fds[1]);
  Pty pty;
  ASSERT_TRUE(TermiosGuard::MakeRaw(pty.slave));
  EXPECT_FALSE(TermiosGuard::SetModemLine(pty.slave, TIOCM_DTR, false));  // no modem lines
  TermiosGuard::Restore(pty.slave);
}

// RestoreAllTerminals must notice that a held descriptor number now refers to another terminal and
// leave that one alone, while still restoring the terminals it really holds.
TEST(TermiosGuardTest, RestoreAllSkipsDescriptorReusedByAnotherTerminal) {
  Pty a, b, c;
  ASSERT_GE(c.slave, 0);
  const termios a_original = Modes(a.slave);
  ASSERT_TRUE(TermiosGuard::MakeRaw(a.slave));
  ASSERT_TRUE(TermiosGuard::MakeRaw(b.slave));
  // b's descriptor number now names c, which was set up otherwise.
  ASSERT_TRUE(TermiosGuard::MakeRaw(c.slave));
  // c's own hold is released first. After dup2 the only record for b's descriptor number is b's,
  // yet the terminal behind that number is c, which has its own modes without ECHO.
  TermiosGuard::Restore(c.slave);
  termios c_own = Modes(c.slave);
  c_own.c_lflag &= ~ECHO;
  ASSERT_EQ(tcsetattr(c.slave, TCSANOW, &c_own), 0);
  // dup2 closes b's slave and makes its number refer to c's terminal.
  ASSERT_EQ(dup2(c.slave, b.slave), b.slave);

  RestoreAllTerminals();
  EXPECT_TRUE(SameModes(Modes(a.slave), a_original));
  EXPECT_TRUE(SameModes(Modes(c.slave), c_own));
  // A second Restore on a after RestoreAllTerminals must change nothing.
  TermiosGuard::Restore(a.slave);  // already given back
}

TEST(TermiosGuardTest, ExitGivesModesBack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  const termios original = Modes(pty.slave);
  // The child makes the terminal raw and never calls Restore. The parent expects the original
  // modes back, so the guard has to give them back at exit.
  pid_t pid = fork();
  if (pid == 0) {
    alarm(5);
    // std::exit rather than _exit, so exit handlers run. That normal-exit path is what this test
    // covers.
    std::exit(TermiosGuard::MakeRaw(pty.slave) && IsRaw(Modes(pty.slave)) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameModes(Modes(pty.slave), original));
}

TEST(TermiosGuardTest, FatalSignalGivesModesBackAndStillEndsTheProgram) {
  constexpr int kNotRaw = 90, kSurvived = 91;
  // Each signal gets a fresh terminal and child. A handler that gives the modes back must then let
  // the signal end the process.
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) {
    SCOPED_TRACE(strsignal(sig));
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const termios original = Modes(pty.slave);
    pid_t pid = fork();
    if (pid == 0) {
      alarm(5);
      // Separate exit codes tell "never got raw" and "the signal returned" apart from a real death
      // by signal.
      if (!TermiosGuard::MakeRaw(pty.slave) || !IsRaw(Modes(pty.slave))) _exit(kNotRaw);
      if (sig == SIGABRT) std::abort();
      raise(sig);
      _exit(kSurvived);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The modes must be back however the child ended.
    EXPECT_TRUE(SameModes(Modes(pty.slave), original));
    // Killed by the signal; under a sanitizer its own handler reports it and
    // exits with its own code.
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    } else {
      EXPECT_NE(WEXITSTATUS(status), kNotRaw);
      EXPECT_NE(WEXITSTATUS(status), kSurvived);
      EXPECT_NE(WEXITSTATUS(status), 0);
    }
  }
}

// ---- UART mode ----

class UartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.slave, 0);
    // COM 2 now names the pseudo-terminal slave, so SerialOpen(2, ...) opens it instead of
    // /dev/ttyS1.
    setenv("ZOLT_COM2", pty.path.c_str(), 1);
  }
  void TearDown() override {
    // ZOLT_COM3 is cleared as well, because the failed-open and DevicePath cases set it.
    unsetenv("ZOLT_COM2");
    unsetenv("ZOLT_COM3");
  }
  // The port sees what the master side writes once its line discipline has
  // taken it in; a marker byte read back shows that.
  void Settle(SystemPort& port) {
    // 0x7f is neither XON nor XOFF, so the flow-controlled line delivers it as data. Receiving it
    // means everything written before it has been taken in.
    ASSERT_TRUE(WriteAll(pty.master, "\x7f"));
    ASSERT_EQ(Receive(port, 1), "\x7f");
  }

  Pty pty;
};

TEST_F(UartTest, PassesEveryByteBothWays) {
  SystemPort port;
  // A UART open answers 0 whether or not it succeeded; only IsOpen tells which. The 7 is kept as
  // the interrupt number.
  EXPECT_EQ(port.SerialOpen(2, 7, false), 0);
  ASSERT_TRUE(port.IsOpen());
  EXPECT_EQ(port.IrqNumber(), 7);
  EXPECT_GE(port.InputFd(), 0);
  EXPECT_FALSE(port.NoCarrier());
  EXPECT_FALSE(port.DataAvailable());
  // With nothing waiting, ReceiveChar answers 0, the same value a NUL byte gives.
  EXPECT_EQ(port.ReceiveChar(), 0);

  // Sent bytes arrive unchanged, XON and XOFF included. Flow control acts only on what the port
  // receives.
  port.SendString(AllBytes());
  EXPECT_EQ(ReadFor(pty.master, 256), AllBytes());

  // XON and XOFF are flow control on this line, not data.
  const std::string data = Without(AllBytes(), "\x11\x13");
  ASSERT_TRUE(WriteAll(pty.master, data));
  EXPECT_EQ(Receive(port, data.size()), data);
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_FALSE(port.CarrierLossRaised());
}

TEST_F(UartTest, XoffHoldsOutputUntilXon) {
  SystemPort port;
  port.SerialOpen(2, 0, false);
  // XOFF from the caller's side holds the port's output. Settle makes sure the line discipline has
  // taken the XOFF before anything is sent.
  ASSERT_TRUE(WriteAll(pty.master, "\x13"));
  Settle(port);
  // SendString blocks while output is held, so it runs on its own thread and is joined once XON
  // releases it.
  std::thread sender([&] { port.SendString("abc"); });
  // Nothing may arrive within 100 ms while XOFF holds the line.
  EXPECT_EQ(ReadFor(pty.master, 3, 100), "");
  ASSERT_TRUE(WriteAll(pty.master, "\x11"));
  EXPECT_EQ(ReadFor(pty.master, 3), "abc");
  sender.join();
  EXPECT_FALSE(port.CarrierLossRaised());
}

// Flow control holding the output past the stall bound is a line gone.
TEST_F(UartTest, XoffHeldPastTheStallBoundLosesTheCarrier) {
  SystemPort port;
  // A 300 ms stall bound and no stop condition. Under XOFF the send cannot progress, so it must
  // give up no sooner than 300 ms and count as a lost carrier.
  port.WatchSends({.stop = {}, .stall_ms = 300});
  port.SerialOpen(2, 0, false);
  ASSERT_TRUE(WriteAll(pty.master, "\x13"));
  Settle(port);
  const auto start = std::chrono::steady_clock::now();
  port.SendString("abc");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_TRUE(port.CarrierLossRaised());
}

TEST_F(UartTest, LargeSendArrivesWhole) {
  SystemPort port;
  port.SerialOpen(2, 0, false);
  std::string big;
  // 300000 bytes is far more than a pseudo-terminal buffers, so the send has to wait for room
  // again and again. The reader thread drains the master meanwhile, or the send would stall.
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('A' + i % 26);
  std::string got;
  std::thread reader([&] { got = ReadFor(pty.master, big.size(), 5000); });
  port.SendString(big);
  reader.join();
  EXPECT_TRUE(got == big) << got.size() << " of " << big.size() << " bytes";
  EXPECT_FALSE(port.CarrierLossRaised());
}

TEST_F(UartTest, PurgeInputDropsWhatWaits) {
  SystemPort port;
  port.SerialOpen(2, 0, false);
  ASSERT_TRUE(WriteAll(pty.master, "abcd"));
  pollfd p{port.InputFd(), POLLIN, 0};
  // Waits until "abcd" is in the kernel, so the next DataAvailable can take it into the port's
  // buffer.
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  ASSERT_TRUE(port.DataAvailable());  // taken into the port's buffer
  ASSERT_TRUE(WriteAll(pty.master, "ef"));  // and more in the kernel
  // Bytes now wait in two places, the port's buffer and the kernel queue. PurgeInput has to drop
  // both.
  ASSERT_EQ(poll(&p, 1, 1000), 1);

  port.PurgeInput();
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_EQ(port.ReceiveChar(), 0);
  // A byte written after the purge still arrives, so purging left the line usable.
  ASSERT_TRUE(WriteAll(pty.master, "g"));
  EXPECT_EQ(Receive(port, 1), "g");
}

TEST_F(UartTest, ModesAndSpeedKeptWhileOpenAndGivenBackAfter) {
  termios t = Modes(pty.slave);
  cfsetispeed(&t, B2400);
  cfsetospeed(&t, B2400);
  // A pseudo-terminal may refuse other framing; whatever it kept must stay.
  t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | HUPCL;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &t), 0);
  const termios before = Modes(pty.slave);
  {
    SystemPort port;
    port.SerialOpen(2, 0, false);
    ASSERT_TRUE(port.IsOpen());
    termios open = Modes(pty.slave);
    EXPECT_TRUE(IsRaw(open));
    EXPECT_EQ(cfgetispeed(&open), static_cast<speed_t>(B2400));
    EXPECT_EQ(cfgetospeed(&open), static_cast<speed_t>(B2400));
    EXPECT_EQ(open.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB),
              before.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB));
    // UART mode adds both kinds of flow control and clears CLOCAL and HUPCL.
    EXPECT_EQ(open.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_NE(open.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(open.c_cflag & (CLOCAL | HUPCL), 0u);
    port.SetDtr(false);  // a pseudo-terminal has no DTR: ignored
    port.SetDtr(true);

    port.SerialClose();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.InputFd(), -1);
    const termios after = Modes(pty.slave);
    EXPECT_EQ(after.c_cflag & HUPCL, 0u);  // closing never hangs up
    // The closed line equals the original modes in every respect except HUPCL, which stays off.
    termios with_hupcl = after;
    with_hupcl.c_cflag |= HUPCL;
    EXPECT_TRUE(SameModes(with_hupcl, before));
    // A second close on a closed port must leave the modes as the first close left them.
    port.SerialClose();
    EXPECT_TRUE(SameModes(Modes(pty.slave), after));

    // The idle refresh closes and reopens mid-call.
    port.SerialOpen(2, 0, false);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_FALSE(port.NoCarrier());
  }
  termios after_destructor = Modes(pty.slave);  // the destructor closes too
  after_destructor.c_cflag |= HUPCL;
  EXPECT_TRUE(SameModes(after_destructor, before));
}

TEST_F(UartTest, NoCarrierSeesClosedOtherSideWithoutRaising) {
  SystemPort port;
  port.SerialOpen(2, 0, false);
  // Closing the master is the caller hanging up.
  pty.CloseMaster();
  // The first NoCarrier after an open looks at the line itself, so the hang-up is seen at once. It
  // is only reported, not raised as an event.
  EXPECT_TRUE(port.NoCarrier());
  EXPECT_FALSE(port.CarrierLossRaised());

  auto start = std::chrono::steady_clock::now();
  // A send to a line already gone must fail quickly (under 500 ms, not a stall bound) and raise
  // the loss.
  port.SendString(std::string(100000, 'x'));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_TRUE(port.CarrierLossRaised());
  EXPECT_TRUE(port.NoCarrier());
  port.SerialClose();
}

TEST_F(UartTest, NoCarrierSeesHangUpWithinASecondOfEarlierAnswers) {
  SystemPort port;
  port.SerialOpen(2, 0, false);
  // The first answer looked at the line; the second, moments later, is answered from what was
  // learnt. The hang-up must then be seen at the next allowed look, at most about half a second
  // on, so polling every 5 ms finds it within a second.
  EXPECT_FALSE(port.NoCarrier());
  EXPECT_FALSE(port.NoCarrier());
  pty.CloseMaster();
  auto start = std::chrono::steady_clock::now();
  while (!port.NoCarrier() && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(port.NoCarrier());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(port.CarrierLossRaised());
}

TEST_F(UartTest, ReopenedPortLooksAtTheLineOnItsFirstAnswer) {
  SystemPort port;
  port.SerialOpen(2, 0, false);
  EXPECT_FALSE(port.NoCarrier());
  // The reopen must reset the look schedule. This NoCarrier falls within half a second of the
  // earlier one, so only a fresh schedule makes it look at the line and see the hang-up.
  port.SerialOpen(2, 0, false);  // the idle refresh
  pty.CloseMaster();
  EXPECT_TRUE(port.NoCarrier());
}

TEST_F(UartTest, ReceiveCharLeavesBytesAfterNulWhereAWaitSeesThem) {
  SystemPort port;
  port.SerialOpen(2, 0, false);
  ASSERT_TRUE(WriteAll(pty.master, std::string("\0ab", 3)));
  pollfd p{port.InputFd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  // 0 for the NUL looks like "nothing", so a caller waits on InputFd next.
  EXPECT_EQ(port.ReceiveChar(), 0);
  // ReceiveChar took only the NUL. 'a' and 'b' are still in the kernel, so a wait on InputFd sees
  // them.
  EXPECT_EQ(poll(&p, 1, 0), 1);
  EXPECT_EQ(port.ReceiveChar(), 'a');
  EXPECT_EQ(port.ReceiveChar(), 'b');
  // The last 0 is "nothing", after both letters were taken one at a time.
  EXPECT_EQ(port.ReceiveChar(), 0);
}

// Each parameter is a single call made after the hang-up. Whichever call it is must find the loss
// and raise it.
class UartLossTest : public UartTest,
                     public ::testing::WithParamInterface<std::function<void(SystemPort&)>> {};

TEST_P(UartLossTest, CallThatFindsCarrierGoneRaisesIt) {
  SystemPort port;
  port.SerialOpen(2, 0, false);
  pty.CloseMaster();
  GetParam()(port);
  EXPECT_TRUE(port.CarrierLossRaised());
  EXPECT_TRUE(port.NoCarrier());
  // After the loss, DataAvailable stays false and ReceiveChar keeps answering 0.
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_EQ(port.ReceiveChar(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, UartLossTest,
    ::testing::Values([](SystemPort& p) { EXPECT_FALSE(p.DataAvailable()); },
                      [](SystemPort& p) { EXPECT_EQ(p.ReceiveChar(), 0); },
                      [](SystemPort& p) { p.SendString("hello"); }));

TEST_F(UartTest, DevicePathFollowsEnvironment) {
  EXPECT_EQ(SystemPort::DevicePath(2), pty.path);
  unsetenv("ZOLT_COM3");
  // An unset or empty variable falls back to /dev/ttyS<n-1>: COM 3 gives /dev/ttyS2.
  EXPECT_EQ(SystemPort::DevicePath(3), "/dev/ttyS2");
  setenv("ZOLT_COM3", "", 1);
  EXPECT_EQ(SystemPort::DevicePath(3), "/dev/ttyS2");
}

// A port never opened reports a carrier, and every call returns without effect or raised loss.
TEST_F(UartTest, NeverOpenedPortReportsCarrierAndDoesNothing) {
  SystemPort port;
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.NoCarrier());
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_EQ(port.ReceiveChar(), 0);
  port.SendString("x");
  port.PurgeInput();
  port.SetDtr(false);
  port.SerialClose();
  EXPECT_FALSE(port.CarrierLossRaised());
  EXPECT_EQ(port.InputFd(), -1);
}

struct FailedOpen {
  const char* name;
  int16_t port;
  const char* com3;  // ZOLT_COM3, or nullptr
};

void PrintTo(const FailedOpen& c, std::ostream* os) { *os << c.name; }

class UartFailedOpenTest : public UartTest, public ::testing::WithParamInterface<FailedOpen> {};

TEST_P(UartFailedOpenTest, StaysClosedWithCarrierLost) {
  // mkstemp gives a regular file that opens fine but is no terminal, for the NotATerminal case.
  char regular[] = "/tmp/zolt_com_XXXXXX";
  int file = mkstemp(regular);
  ASSERT_GE(file, 0);
  const FailedOpen& c = GetParam();
  // An empty com3 entry is replaced by the temporary file's path.
  if (c.com3 != nullptr) setenv("ZOLT_COM3", *c.com3 == '\0' ? regular : c.com3, 1);

  SystemPort port;
  EXPECT_EQ(port.SerialOpen(c.port, 4, false), 0);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.InputFd(), -1);
  EXPECT_TRUE(port.NoCarrier());
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_EQ(port.ReceiveChar(), 0);
  // A send on a port whose open failed is what raises the carrier loss.
  port.SendString("x");
  EXPECT_TRUE(port.CarrierLossRaised());
  port.SerialClose();
  close(file);
  unlink(regular);
}

// Ports 0 and below have no device. Port 3 fails through a path that does not exist or through a
// regular file.
INSTANTIATE_TEST_SUITE_P(
    Cases, UartFailedOpenTest,
    ::testing::Values(FailedOpen{"PortZero", 0, nullptr}, FailedOpen{"PortNegative", -3, nullptr},
                      FailedOpen{"NoSuchDevice", 3, "/nonexistent/ttyX"},
                      FailedOpen{"NotATerminal", 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- FOSSIL mode: stdin/stdout replaced in a child ----

bool OntoStdio(int in, int out) { return dup2(in, 0) == 0 && dup2(out, 1) == 1; }

TEST(FossilTest, TerminalAnswersGoesRawPassesBytesAndIsGivenBack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  EXPECT_EQ(InChild([&] {
              Checks check;
              if (!OntoStdio(pty.slave, pty.slave)) return std::string("dup2");
              const termios original = Modes(0);
              SystemPort port;
              // kFossilPresent is what a successful FOSSIL open answers, unlike UART mode's 0.
              check(port.SerialOpen(1, 0, true) == kFossilPresent, "6484");
              // In FOSSIL mode InputFd is stdin itself, so outside waits watch the BBS's own
              // descriptor.
              check(port.IsOpen() && port.InputFd() == 0, "open on stdin");
              // Raw without IXON: FOSSIL mode treats XON/XOFF as data, so all 256 bytes must pass
              // both ways.
              check(IsRaw(Modes(0)) && (Modes(0).c_iflag & IXON) == 0, "raw");
              check(!port.NoCarrier(), "carrier");
              port.SendString(AllBytes());
              check(ReadFor(pty.master, 256) == AllBytes(), "bytes out");
              check(WriteAll(pty.master, AllBytes()), "write");
              check(Receive(port, 256) == AllBytes(), "bytes in");
              // SetDtr(false) does nothing in FOSSIL mode. The close after it still only gives the
              // modes back, and stdio stays open.
              port.SetDtr(false);
              port.SerialClose();
              check(SameModes(Modes(0), original), "modes given back");
              check(fcntl(0, F_GETFL) >= 0 && fcntl(1, F_GETFL) >= 0, "stdio left open");
              return check.failed;
            }),
            "");
}

TEST(FossilTest, ReopenWithinTheSessionKeepsTheLineRaw) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  EXPECT_EQ(InChild([&] {
              Checks check;
              if (!OntoStdio(pty.slave, pty.slave)) return std::string("dup2");
              const termios original = Modes(0);
              {
                SystemPort port;
                port.SerialOpen(1, 0, true);
                // SerialCloseForReopen keeps the terminal raw across the gap before the next open.
                port.SerialCloseForReopen();
                check(IsRaw(Modes(0)), "raw while closed for reopening");
                check(port.SerialOpen(1, 0, true) == kFossilPresent, "reopened");
                check(IsRaw(Modes(0)), "raw after the reopen");
                // A plain close gives the modes back, including those kept raw across the reopen.
                port.SerialClose();
                check(SameModes(Modes(0), original), "modes given back at the end");
                // Closed for reopening with no reopen to follow. Leaving the scope must then give
                // the modes back.
                port.SerialOpen(1, 0, true);
                port.SerialCloseForReopen();
              }  // no reopen followed: the port gives the modes back itself
              check(SameModes(Modes(0), original), "modes given back without a reopen");
              return check.failed;
            }),
            "");
}

TEST(FossilTest, LargeSendThroughBlockingPipeArrivesWhole) {
  EXPECT_EQ(InChild([] {
              Checks check;
              int in[2], out[2];
              // Stdout is a blocking pipe and far more is sent than it holds. The port must get
              // through by its own non-blocking open or by polling, while the reader thread drains
              // the pipe.
              if (pipe(in) != 0 || pipe(out) != 0 || !OntoStdio(in[0], out[1])) {
                return std::string("setup");
              }
              SystemPort port;
              check(port.SerialOpen(1, 0, true) == kFossilPresent, "6484");
              std::string big(300000, 'q');
              std::string got;
              std::thread reader([&] { got = ReadFor(out[0], big.size(), 4000); });
              port.SendString(big);
              reader.join();
              check(got == big, "all bytes");
              check(!port.CarrierLossRaised(), "no loss");
              return check.failed;
            }),
            "");
}

struct Connection {
  const char* name;
  // Puts a connection on stdin/stdout; returns the descriptor whose closing
  // is the caller leaving (-1 on failure).
  int (*connect)();
  // How the port is to find out; false when it went otherwise.
  bool (*discover)(SystemPort&);
};

// The caller stops sending: end of file on stdin.
int PipeInputConnection() {
  // Returns the writer of stdin's pipe; closing it gives end of file on stdin. out[0] stays open
  // in the child, so the port's writes keep working.
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0 || !OntoStdio(in[0], out[1])) return -1;
  // After the dup2s, stdin and stdout hold the only copies of these pipe ends.
  close(in[0]);
  close(out[1]);
  return in[1];
}

// The caller stops reading: the write fails.
int PipeOutputConnection() {
  // Returns the reader of stdout's pipe. Once it is closed, the port's next write fails with
  // EPIPE, while InChild ignores SIGPIPE.
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0 || !OntoStdio(in[0], out[1])) return -1;
  close(in[0]);
  close(out[1]);
  return out[0];
}

int SocketConnection() {
  int s[2];
  // One socket serves as both stdin and stdout. Closing s[1] ends it for both directions.
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, s) != 0 || !OntoStdio(s[0], s[0])) return -1;
  close(s[0]);
  return s[1];
}

int TerminalConnection() {
  int master = -1, slave = -1;
  // Closing the returned master is a hang-up on the slave that stdin and stdout share.
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || !OntoStdio(slave, slave)) {
    return -1;
  }
  // Once the slave is closed here, only descriptors 0 and 1 keep it open.
  close(slave);
  return master;
}

// Stdin that simply ends: nothing but a read tells.
int EmptyInputConnection() {
  // /dev/null reads end of file at once, so nothing but a read reveals the end. Closing the
  // returned descriptor changes nothing.
  int in = open("/dev/null", O_RDONLY);
  int out[2];
  if (in < 0 || pipe(out) != 0 || !OntoStdio(in, out[1])) return -1;
  return in;  // a spare descriptor; the output's reader stays open
}

// A network caller: the peer closing shows as a half-closed socket.
int TcpConnection() {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is zero from value-initialisation, so the kernel picks a port and getsockname fetches
  // it for the connect.
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return -1;
  }
  int client = socket(AF_INET, SOCK_STREAM, 0);
  if (client < 0 || connect(client, reinterpret_cast<sockaddr*>(&address), length) != 0) return -1;
  // accept after connect works because the listen backlog holds the pending connection.
  int served = accept(listener, nullptr, nullptr);
  if (served < 0 || !OntoStdio(served, served)) return -1;
  close(served);
  close(listener);
  // Closing the returned client sends a FIN, which the port sees as a half-closed socket on stdin.
  return client;
}

// Found by a read: ReceiveChar answers 0 while the caller has gone.
bool ByReceive(SystemPort& port) { return port.ReceiveChar() == 0; }
bool ByDataAvailable(SystemPort& port) { return !port.DataAvailable(); }
// The send's write has to meet the departed caller. It always answers true and leaves the verdict
// to the raised loss checked afterwards.
bool BySend(SystemPort& port) {
  port.SendString(std::string(100000, 'x'));
  return true;
}
// NoCarrier alone, before any read, then a read raises the event.
bool ByNoCarrierFirst(SystemPort& port) {
  // Waits up to 500 ms for the peer's FIN to show on stdin. NoCarrier must then report the loss
  // without raising it, and only the following read raises it.
  pollfd p{0, POLLRDHUP, 0};
  poll(&p, 1, 500);
  return port.NoCarrier() && !port.CarrierLossRaised() && ByReceive(port);
}

void PrintTo(const Connection& c, std::ostream* os) { *os << c.name; }

class FossilLossTest : public ::testing::TestWithParam<Connection> {};

TEST_P(FossilLossTest, CallerLeavingLosesCarrier) {
  const Connection& c = GetParam();
  EXPECT_EQ(InChild([&] {
              Checks check;
              int other_side = c.connect();
              if (other_side < 0) return std::string("setup");
              SystemPort port;
              check(port.SerialOpen(1, 0, true) == kFossilPresent, "6484");
              check(!port.CarrierLossRaised(), "not raised at open");
              // Closing the other side is the caller leaving.
              close(other_side);
              check(c.discover(port), "discovery");
              check(port.CarrierLossRaised(), "raised");
              check(port.NoCarrier(), "NoCarrier");
              check(port.ReceiveChar() == 0, "nothing received");
              auto start = std::chrono::steady_clock::now();
              port.SendString("after");
              // Once the carrier is lost, a send returns at once (within 200 ms) instead of
              // waiting on the line.
              check(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200),
                    "send after loss returns");
              port.SerialClose();
              return check.failed;
            }),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    Connections, FossilLossTest,
    ::testing::Values(Connection{"PipeEndOfFile", PipeInputConnection, ByReceive},
                      Connection{"PipeWrite", PipeOutputConnection, BySend},
                      Connection{"SocketRead", SocketConnection, ByDataAvailable},
                      Connection{"SocketWrite", SocketConnection, BySend},
                      Connection{"TerminalHangUp", TerminalConnection, ByReceive},
                      Connection{"TerminalWrite", TerminalConnection, BySend},
                      Connection{"EmptyInput", EmptyInputConnection, ByReceive},
                      Connection{"TcpClosed", TcpConnection, ByNoCarrierFirst}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FossilTest, SocketWriteFailureIsSeenNotSignalled) {
  // SIGPIPE left at its default here: the port must not depend on main.
  pid_t pid = fork();
  if (pid == 0) {
    alarm(5);
    // SIGPIPE is at its default action, so a failed write that delivered the signal would kill the
    // child. WIFEXITED in the parent checks it did not.
    signal(SIGPIPE, SIG_DFL);
    int s[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, s) != 0 || !OntoStdio(s[0], s[0])) _exit(2);
    SystemPort port;
    bool ok = port.SerialOpen(1, 0, true) == kFossilPresent;
    // The peer stays open but refuses further data, so the port's send fails and must count as a
    // lost carrier.
    shutdown(s[1], SHUT_RD);  // the other side still open, but reads no more
    port.SendString("lost");
    _exit(ok && port.CarrierLossRaised() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct Unusable {
  const char* name;
  bool (*arrange)();
};

void PrintTo(const Unusable& c, std::ostream* os) { *os << c.name; }

class FossilUnusableTest : public ::testing::TestWithParam<Unusable> {};

// An unusable stdin or stdout makes the FOSSIL open answer 0 and leave the port closed with the
// carrier lost. Later calls must still return.
TEST_P(FossilUnusableTest, NotAnswered) {
  const Unusable& u = GetParam();
  EXPECT_EQ(InChild([&] {
              Checks check;
              if (!u.arrange()) return std::string("setup");
              SystemPort port;
              check(port.SerialOpen(1, 0, true) == 0, "answer 0");
              check(!port.IsOpen() && port.InputFd() == -1, "closed");
              check(port.NoCarrier(), "no carrier");
              check(port.ReceiveChar() == 0, "nothing received");
              port.SendString("x");
              port.SerialClose();
              return check.failed;
            }),
            "");
}

bool DevNullOnto(int fd, int flags) {
  // Puts /dev/null on fd opened the wrong way round, so fd is open but cannot be used in the
  // direction the port needs.
  int n = open("/dev/null", flags);
  return n >= 0 && dup2(n, fd) == fd;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FossilUnusableTest,
    ::testing::Values(Unusable{"StdinClosed", [] { return close(0) == 0; }},
                      Unusable{"StdoutClosed", [] { return close(1) == 0; }},
                      Unusable{"StdinWriteOnly", [] { return DevNullOnto(0, O_WRONLY); }},
                      Unusable{"StdoutReadOnly", [] { return DevNullOnto(1, O_RDONLY); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- FOSSIL mode: how the port reads and writes ----

// Descriptors open in this process.
int OpenDescriptors() {
  int count = 0;
  // Counts open descriptors among 0 to 1023 with F_GETFD. The FossilLine cases compare counts to
  // see exactly which descriptors the port opens and closes.
  for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
  return count;
}

// The caller's side of a connection put on stdin/stdout.
struct Caller {
  int to_port = -1;
  int from_port = -1;
};

Caller TerminalCaller() {
  int master = TerminalConnection();
  return {master, master};
}

// A terminal whose reopening is refused, as when the BBS holds it
// exclusively or /proc cannot be used: the port polls before it reads and
// writes. Root would be let through, so a root child becomes nobody.
Caller ExclusiveTerminalCaller() {
  int master = TerminalConnection();
  // TIOCEXCL is set on the slave through stdin, so further opens of it are refused and the port
  // cannot reopen it.
  if (master < 0 || ioctl(0, TIOCEXCL) != 0) return {};
  // setgroups and setgid come before setuid, because once the user id is dropped the process can
  // no longer change its groups.
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
    return {};
  }
  return {master, master};
}

Caller PipesCaller() {
  // to_port writes into stdin's pipe, and from_port reads what the port writes to stdout.
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0 || !OntoStdio(in[0], out[1])) return {};
  close(in[0]);
  close(out[1]);
  return {in[1], out[0]};
}

Caller SocketCaller() {
  int s = SocketConnection();
  return {s, s};
}

struct Line {
  const char* name;
  Caller (*connect)();
  int own_descriptors;  // opened by the port for its reads and writes
  bool sleeps;          // Await can sleep in a read of it
};

void PrintTo(const Line& c, std::ostream* os) { *os << c.name; }

class FossilLineTest : public ::testing::TestWithParam<Line> {};

TEST_P(FossilLineTest, PassesBytesInOrderAndLeavesStdioFlagsAlone) {
  const Line& line = GetParam();
  EXPECT_EQ(InChild([&] {
              Checks check;
              Caller caller = line.connect();
              if (caller.to_port < 0) return std::string("setup");
              // Taken before the open, so the port can be held to leaving O_NONBLOCK and the other
              // status flags of stdin/stdout unchanged, both while open and after close.
              const int in_flags = fcntl(0, F_GETFL), out_flags = fcntl(1, F_GETFL);
              const int descriptors = OpenDescriptors();
              SystemPort port;
              check(port.SerialOpen(1, 0, true) == kFossilPresent, "6484");
              // The open may add only this parameter's count of descriptors, and the close must
              // release them.
              check(OpenDescriptors() == descriptors + line.own_descriptors, "own descriptors");
              port.SendString(AllBytes());
              check(ReadFor(caller.from_port, 256) == AllBytes(), "bytes out");
              // More than one read's worth, split between the two ways of taking bytes.
              std::string data;
              // 2048 bytes: more than one read's worth.
              for (int i = 0; i < 8; ++i) data += AllBytes();
              check(WriteAll(caller.to_port, data), "write");
              std::string got;
              pollfd p{port.InputFd(), POLLIN, 0};
              // The first 100 bytes come through ReceiveChar alone, with a wait on InputFd before
              // each. Receive then drains the rest through DataAvailable, and the order must hold
              // across the switch.
              while (got.size() < 100 && poll(&p, 1, 1000) == 1) {
                got += static_cast<char>(port.ReceiveChar());
              }
              got += Receive(port, data.size() - got.size());
              check(got == data, "bytes in, in order");
              check(fcntl(0, F_GETFL) == in_flags && fcntl(1, F_GETFL) == out_flags, "flags open");
              port.SerialClose();
              check(fcntl(0, F_GETFL) == in_flags && fcntl(1, F_GETFL) == out_flags, "flags closed");
              check(OpenDescriptors() == descriptors, "own descriptors closed");
              check(!port.CarrierLossRaised(), "no loss");
              return check.failed;
            }),
            "");
}

// An empty handler, so SIGALRM interrupts a blocking read with EINTR instead of ending the
// process.
void Interrupted(int) {}

// The door's cheapest wait: asleep in a read of the line, woken by a byte, a
// signal or the caller leaving, and never holding a byte back.
TEST_P(FossilLineTest, AwaitSleepsInTheLineThroughARunOfEchoesUntilItEnds) {
  const Line& line = GetParam();
  EXPECT_EQ(InChild([&] {
              Checks check;
              Caller caller = line.connect();
              if (caller.to_port < 0) return std::string("setup");
              struct sigaction sa {};
              sa.sa_handler = Interrupted;  // no SA_RESTART, as the door's
              sigaction(SIGALRM, &sa, nullptr);
              SystemPort port;
              check(port.SerialOpen(1, 0, true) == kFossilPresent, "6484");
              // Two keys' echoes, each with its key in it.
              char echoes[] = "<?>[?]";
              Port::Reflex reflex;
              const auto fresh = [&] {
                reflex = Port::Reflex();
                reflex.text = echoes;
                reflex.count = 2;
                reflex.key[0] = {.end = 3, .at = 1};
                reflex.key[1] = {.end = 6, .at = 4};
                reflex.low = 'A';
                reflex.high = 'Z';
              };
              const auto wall_ms = [] {
                // The system clock rather than the steady one, because reflex.read_ns is compared
                // against it.
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
              };
              // Await, with the other side doing `first` after 200 ms and
              // `second` 200 ms later; how long it slept.
              const auto timed = [&](const std::function<void()>& first,
                                     const std::function<void()>& second, bool& slept) {
                const auto start = std::chrono::steady_clock::now();
                std::thread other([&] {
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  first();
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  second();
                });
                // Await answers whether it slept in a read of the line. A line that cannot be
                // slept in answers false at once.
                slept = port.Await(&reflex);
                const auto took = std::chrono::steady_clock::now() - start;
                other.join();
                return took;
              };
              const auto write = [&](const char* text) {
                return [&check, &caller, text] { check(WriteAll(caller.to_port, text), "write"); };
              };
              const pthread_t self = pthread_self();
              // pthread_kill aims at the thread asleep in Await, so its read is the one
              // interrupted, not the helper thread's.
              const auto signal = [self] { pthread_kill(self, SIGALRM); };
              fresh();
              if (!line.sleeps) {
                bool slept = true;
                timed([] {}, [] {}, slept);
                check(!slept, "cannot sleep");
                return check.failed;
              }
              // The run: each covered key's echo leaves as it is read, and the
              // line sleeps on until the run is done.
              bool slept = false;
              auto took = timed(write("A"), write("B"), slept);
              // 350 ms means both writes, at about 200 and 400 ms, were taken while asleep. Await
              // did not wake after the first key.
              check(slept && took >= std::chrono::milliseconds(350), "slept through the run");
              check(reflex.sent == 2 && ReadFor(caller.from_port, 6) == "<A>[B]", "echoes");
              check(port.ReceiveChar() == 'A' && port.ReceiveChar() == 'B', "keys in order");
              // A byte not covered ends the run, unechoed and received after.
              fresh();
              // 'C' is covered and echoed, but lowercase 'x' lies outside 'A' to 'Z' and ends the
              // run at once, about 200 ms in.
              took = timed(write("Cx"), [] {}, slept);
              check(slept && took < std::chrono::milliseconds(350), "ended by the byte");
              check(reflex.sent == 1 && ReadFor(caller.from_port, 3) == "<C>", "its echo only");
              check(port.ReceiveChar() == 'C' && port.ReceiveChar() == 'x', "both received");
              // A signal ends the run; the time its key was read stands.
              fresh();
              const int64_t before = wall_ms();
              took = timed(write("D"), signal, slept);
              const int64_t read_ms = reflex.read_ns / 1000000;
              check(slept && took >= std::chrono::milliseconds(350), "slept until the signal");
              // read_ns is in nanoseconds. The key was written about 200 ms after before, so its
              // time must fall between 150 and 350 ms after it.
              check(reflex.sent == 1 && read_ms >= before + 150 && read_ms <= before + 350,
                    "key's time");
              // Only 'D' was read. The signal ended the sleep without inventing a second byte.
              check(port.ReceiveChar() == 'D' && port.ReceiveChar() == 0, "the key, then none");
              // With nothing typed, a signal ends the sleep and the line is up.
              fresh();
              took = timed([] {}, signal, slept);
              check(slept && took >= std::chrono::milliseconds(350), "slept until the signal");
              check(reflex.sent == 0 && port.ReceiveChar() == 0 && !port.CarrierLossRaised(),
                    "nothing, line up");
              // The line's end during a run ends it, and shows as a lost carrier.
              took = timed(write("E"), [&] {
                close(caller.to_port);
                if (caller.from_port != caller.to_port) close(caller.from_port);
              }, slept);
              check(slept && took < std::chrono::milliseconds(1000), "woken by the end");
              check(port.ReceiveChar() == 'E', "the key");
              check(port.ReceiveChar() == 0 && port.CarrierLossRaised(), "carrier lost");
              return check.failed;
            }),
            "");
}

TEST_P(FossilLineTest, CallerLeavingEndsASendThatCannotProgress) {
  const Line& line = GetParam();
  EXPECT_EQ(InChild([&] {
              Checks check;
              Caller caller = line.connect();
              if (caller.to_port < 0) return std::string("setup");
              SystemPort port;
              check(port.SerialOpen(1, 0, true) == kFossilPresent, "6484");
              check(!port.NoCarrier(), "carrier");
              std::thread leaver([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                close(caller.to_port);
                if (caller.from_port != caller.to_port) close(caller.from_port);
              });
              auto start = std::chrono::steady_clock::now();
              // 4 MiB that is never read fills the line, so the send waits for room until the
              // caller leaves at about 300 ms.
              port.SendString(std::string(4 << 20, 'x'));  // never read
              auto took = std::chrono::steady_clock::now() - start;
              leaver.join();
              check(took >= std::chrono::milliseconds(250), "waited for the caller");
              // The hang-up must be noticed within the wait slices, well before 1.2 s.
              check(took < std::chrono::milliseconds(1200), "hang-up seen in the wait");
              check(port.CarrierLossRaised(), "raised");
              check(port.NoCarrier() && port.ReceiveChar() == 0, "carrier gone");
              return check.failed;
            }),
            "");
}

// A caller who stops reading must not hold the door: the send gives up as
// soon as the door is to end, and by itself once the line has taken nothing
// for the stall bound.
TEST_P(FossilLineTest, SendToACallerWhoStoppedReadingEndsWithTheDoorOrTheStallBound) {
  const Line& line = GetParam();
  EXPECT_EQ(InChild([&] {
              Checks check;
              Caller caller = line.connect();
              if (caller.to_port < 0) return std::string("setup");
              using std::chrono::milliseconds;
              const std::string big(4 << 20, 'x');  // far more than the line holds
              {
                std::atomic<bool> ending{false};
                SystemPort port;
                // Only a stop condition is given. It turns true after 300 ms, when the door is to
                // end.
                port.WatchSends({.stop = [&ending] { return ending.load(); }});
                port.SerialOpen(1, 0, true);
                std::thread bbs([&] {
                  std::this_thread::sleep_for(milliseconds(300));
                  ending = true;
                });
                const auto start = std::chrono::steady_clock::now();
                port.SendString(big);
                const auto took = std::chrono::steady_clock::now() - start;
                bbs.join();
                check(took >= milliseconds(250), "waited for the caller");
                // The send has to see the stop within two wait slices of it turning true.
                check(took < milliseconds(300 + 2 * SendWait::kSliceMs), "ended with the door");
                check(port.CarrierLossRaised(), "stopped send raised");
              }
              {
                SystemPort port;
                // No stop condition and a 400 ms stall bound. With nothing read, the send must
                // give up just after the bound and count as a lost carrier.
                port.WatchSends({.stop = {}, .stall_ms = 400});
                port.SerialOpen(1, 0, true);
                const auto start = std::chrono::steady_clock::now();
                port.SendString(big);
                const auto took = std::chrono::steady_clock::now() - start;
                check(took >= milliseconds(400), "waited the stall bound");
                check(took < milliseconds(400 + 2 * SendWait::kSliceMs), "not much longer");
                check(port.CarrierLossRaised() && port.NoCarrier(), "stalled line lost");
              }
              return check.failed;
            }),
            "");
}

// Terminal and pipes lines get three descriptors of the port's own, matching its read, write and
// await opens. A socket uses MSG_DONTWAIT and sleeps in stdin itself, so it needs none. The
// exclusive terminal cannot be reopened, so the port polls and Await cannot sleep.
INSTANTIATE_TEST_SUITE_P(
    Lines, FossilLineTest,
    ::testing::Values(Line{"Terminal", TerminalCaller, 3, true},
                      Line{"ExclusiveTerminal", ExclusiveTerminalCaller, 0, false},
                      Line{"Pipes", PipesCaller, 3, true}, Line{"Socket", SocketCaller, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace line
