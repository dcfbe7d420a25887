// The caller's socket over real loopback TCP connections: raw bytes both
// ways, carrier loss however the caller goes, hang-up, the checks made on an
// inherited descriptor, and connecting back to a BBS.
#include "line/socket_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace line {
namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds elapsed on the steady clock, so the timing checks below are unaffected by
// changes to the wall clock.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A socket listening on 127.0.0.1 at a port of the kernel's choosing.
struct Listener {
  int fd = -1;
  uint16_t port = 0;

  // The address is zeroed, so sin_port is 0 and bind lets the kernel pick a free port. getsockname
  // then reads that port back into the same struct. If any of the three calls fails, port stays 0.
  explicit Listener(int backlog = 4) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), size) == 0 && listen(fd, backlog) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
      port = ntohs(a.sin_port);
    }
  }
  ~Listener() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
};

// A blocking connect. On loopback it completes once the listener's queue takes the connection,
// before anyone calls accept. On failure the socket is closed and -1 is returned.
int ConnectLoopback(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A caller connected to the door as a BBS hands it over: `door` is the
// accepted socket, `caller` the other end.
struct Call {
  Listener listener;
  int caller = -1;
  int door = -1;

  // Connecting before accepting works only because the listener's backlog (4 by default) holds the
  // finished connection until accept4 takes it.
  Call() {
    caller = ConnectLoopback(listener.port);
    door = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
  // The door's end is closed here only if TakeDoor did not hand it over. After a take, door is -1,
  // and the port that owns the descriptor closes it.
  ~Call() {
    CloseCaller();
    if (door >= 0) close(door);
  }
  // The port takes the door's end over.
  int TakeDoor() {
    int fd = door;
    door = -1;
    return fd;
  }
  void CloseCaller() {
    if (caller >= 0) close(caller);
    caller = -1;
  }
  // The caller's end goes away with a reset instead of an orderly close.
  void ResetCaller() {
    // SO_LINGER enabled with a zero timeout makes close send a reset (RST) instead of a FIN. The
    // door's side then sees ECONNRESET, not end of stream.
    linger l{1, 0};
    setsockopt(caller, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    CloseCaller();
  }
};

// True for any reported event, including POLLHUP or POLLERR as well as the ones asked for. False
// on timeout or on a poll error.
bool WaitFor(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, ms) > 0;
}

// Every byte value 0 to 255 exactly once, so NUL, CR, LF and 255 must all pass untouched.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// What the kit does: drain the port, then sleep on InputFd() until more
// comes; until `size` bytes are in, the carrier is lost or a second passes
// without anything.
std::string ReadFromPort(line::Port& port, std::size_t size) {
  std::string got;
  // Stops as soon as the port has raised carrier loss, returning whatever arrived before it.
  while (got.size() < size && !port.CarrierLossRaised()) {
    while (port.DataAvailable()) got += static_cast<char>(port.ReceiveChar());
    // The wait comes only after the port is drained. Bytes already pulled into the port's buffer
    // would never wake a poll on the socket.
    if (got.size() >= size || !WaitFor(port.InputFd(), POLLIN, 1000)) break;
  }
  return got;
}

// Each wait allows 2 seconds. The loop ends on timeout, end of stream or error, returning the
// bytes read so far.
std::string ReadFromSocket(int fd, std::size_t size) {
  std::string got;
  char buffer[65536];
  while (got.size() < size && WaitFor(fd, POLLIN, 2000)) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

void SendAll(int fd, const std::string& bytes) {
  // MSG_NOSIGNAL keeps the test's own send from raising SIGPIPE. The ASSERT, being in a helper,
  // returns from SendAll, not from the calling test.
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Before SerialOpen the port reports carrier and no InputFd. The open itself also turns
// TCP_NODELAY on for the descriptor.
TEST(SocketPort, OpensLikeTheFossilDriverOverTheCallersSocket) {
  Call call;
  const int fd = call.TakeDoor();
  SocketPort port(fd);
  EXPECT_FALSE(port.NoCarrier());  // never opened
  EXPECT_EQ(port.InputFd(), -1);
  // Port 2, status 4 and use_fossil false are all ignored; the answer is still kFossilPresent.
  EXPECT_EQ(port.SerialOpen(2, 4, false), line::kFossilPresent);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.InputFd(), fd);
  EXPECT_FALSE(port.NoCarrier());
  int nodelay = 0;
  socklen_t size = sizeof nodelay;
  // TCP_NODELAY disables Nagle's algorithm, so small writes such as single echoed keys go out at
  // once instead of being held back.
  ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &size), 0);
  EXPECT_NE(nodelay, 0);
}

TEST(SocketPort, EveryBytePassesRawBothWays) {
  Call call;
  SocketPort port(call.TakeDoor());
  port.SerialOpen(1, 0, true);
  // Idle: nothing to read, and the kit's wait on InputFd() sleeps.
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_FALSE(WaitFor(port.InputFd(), POLLIN, 50));
  SendAll(call.caller, AllBytes());
  EXPECT_EQ(ReadFromPort(port, 256), AllBytes());
  port.SendString(AllBytes());
  EXPECT_EQ(ReadFromSocket(call.caller, 256), AllBytes());
  EXPECT_FALSE(port.CarrierLossRaised());
}

// ReceiveChar pulls just one byte. "yz" stays in the kernel, so a poll on InputFd() still wakes,
// with a timeout of 0. Had it buffered all three, the kit's wait would sleep over unread keys.
TEST(SocketPort, ReceiveCharAloneLeavesTheRestToWakeTheWait) {
  Call call;
  SocketPort port(call.TakeDoor());
  port.SerialOpen(1, 0, true);
  SendAll(call.caller, "xyz");
  ASSERT_TRUE(WaitFor(port.InputFd(), POLLIN, 2000));
  EXPECT_EQ(port.ReceiveChar(), 'x');
  EXPECT_TRUE(WaitFor(port.InputFd(), POLLIN, 0));
  EXPECT_EQ(ReadFromPort(port, 2), "yz");
}

// After 'a' is taken alone, "bc" still waits in the kernel. PurgeInput must drop those too, so the
// next read sees only the later "d".
TEST(SocketPort, PurgeDropsWhatWaits) {
  Call call;
  SocketPort port(call.TakeDoor());
  port.SerialOpen(1, 0, true);
  SendAll(call.caller, "abc");
  ASSERT_TRUE(WaitFor(port.InputFd(), POLLIN, 2000));
  EXPECT_EQ(port.ReceiveChar(), 'a');
  port.PurgeInput();
  EXPECT_FALSE(port.DataAvailable());
  SendAll(call.caller, "d");
  EXPECT_EQ(ReadFromPort(port, 1), "d");
}

// A FIN from the caller shows up as POLLRDHUP. NoCarrier reports it without raising the loss; only
// the failed read in DataAvailable raises it.
TEST(SocketPort, CallerClosingIsCarrierLoss) {
  Call call;
  SocketPort port(call.TakeDoor());
  port.SerialOpen(1, 0, true);
  call.CloseCaller();
  ASSERT_TRUE(WaitFor(port.InputFd(), POLLRDHUP, 2000));
  // Seen without reading: the kit asks between keys.
  EXPECT_TRUE(port.NoCarrier());
  EXPECT_FALSE(port.CarrierLossRaised());
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_TRUE(port.CarrierLossRaised());
}

// Bytes sent before the close are still delivered in full. The loss is raised only when the read
// reaches end of stream.
TEST(SocketPort, CallerEndOfStreamRaisesCarrierLossOnRead) {
  Call call;
  SocketPort port(call.TakeDoor());
  port.SerialOpen(1, 0, true);
  SendAll(call.caller, "bye");
  call.CloseCaller();
  EXPECT_EQ(ReadFromPort(port, 10), "bye");
  EXPECT_TRUE(port.CarrierLossRaised());
  EXPECT_TRUE(port.NoCarrier());
}

TEST(SocketPort, ResetIsCarrierLoss) {
  Call call;
  SocketPort port(call.TakeDoor());
  port.SerialOpen(1, 0, true);
  call.ResetCaller();
  // A received reset makes the socket readable, with the error pending. ReceiveChar then fails,
  // returning 0 and raising the loss.
  ASSERT_TRUE(WaitFor(port.InputFd(), POLLIN, 2000));
  EXPECT_EQ(port.ReceiveChar(), 0);
  EXPECT_TRUE(port.CarrierLossRaised());
  EXPECT_TRUE(port.NoCarrier());
}

TEST(SocketPort, WritingToACallerWhoLeftRaisesLossNotSigpipe) {
  // SIGPIPE as it is by default: the process would die if it were raised.
  struct sigaction was {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  // The previous action is saved and put back at the end, so other tests keep whatever SIGPIPE
  // handling they had.
  sigaction(SIGPIPE, &dfl, &was);
  for (bool reset : {false, true}) {
    Call call;
    SocketPort port(call.TakeDoor());
    port.SerialOpen(1, 0, true);
    if (reset) {
      call.ResetCaller();
    } else {
      call.CloseCaller();
    }
    // After an orderly close, the first sends can still be accepted locally; the peer answers them
    // with a reset, and a later send fails. So the loop retries, up to 100 times 5 ms, until the
    // loss is raised.
    for (int i = 0; i < 100 && !port.CarrierLossRaised(); ++i) {
      port.SendString("still there?");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(port.CarrierLossRaised()) << (reset ? "reset" : "closed");
    EXPECT_TRUE(port.NoCarrier());
  }
  sigaction(SIGPIPE, &was, nullptr);
}

TEST(SocketPort, SlowCallerIsWaitedFor) {
  Call call;
  SocketPort port(call.TakeDoor());
  port.SerialOpen(1, 0, true);
  // Far more than the socket buffers hold: the write has to wait.
  std::string big(8 * 1024 * 1024, '\0');
  // A byte pattern that varies with position, so any lost, repeated or reordered chunk breaks the
  // comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::string received;
  // The reader starts after 300 ms, so SendString has to wait for room several times and resume
  // each time.
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    received = ReadFromSocket(call.caller, big.size());
  });
  port.SendString(big);
  reader.join();
  EXPECT_FALSE(port.CarrierLossRaised());
  // Comparing with == makes a failure print only the two sizes, not both 8 MiB strings.
  EXPECT_TRUE(received == big) << received.size() << " of " << big.size() << " bytes";
}

// A caller who stops reading: the send ends as soon as the door is to end,
// or by itself once nothing was taken for the stall bound.
TEST(SocketPort, SendToACallerWhoStoppedReadingEndsWithTheDoorOrTheStallBound) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    int stop_after_ms;  // -1: never asked to end
    int stall_ms;
    int ends_after_ms;
  };
  // "door ends": the stop flag turns true at 300 ms under the default stall bound, and the send
  // should end then. "left alone": stop never turns true, so a 400 ms stall bound must end it.
  for (const Case c : {Case{"door ends", 300, line::kSendStallMs, 300},
                       Case{"left alone", -1, 400, 400}}) {
    SCOPED_TRACE(c.name);
    Call call;
    // Setting both buffers to 16 KiB lets the 4 MiB send fill them at once. Because the caller
    // never reads, the send stalls right away.
    const int small = 16 * 1024;  // no buffers that swallow the whole send
    setsockopt(call.caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Set on the door's descriptor before TakeDoor, so the option goes with it into the port.
    setsockopt(call.door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::atomic<bool> ending{false};
    SocketPort port(call.TakeDoor());
    // The send's waits check stop; stall_ms bounds how long nothing may be taken.
    port.WatchSends({.stop = [&ending] { return ending.load(); }, .stall_ms = c.stall_ms});
    port.SerialOpen(1, 0, true);
    std::thread bbs([&] {
      if (c.stop_after_ms < 0) return;
      std::this_thread::sleep_for(milliseconds(c.stop_after_ms));
      ending = true;
    });
    const auto start = Clock::now();
    port.SendString(std::string(4 << 20, 'x'));
    const long long took = MsSince(start);
    bbs.join();
    // The window runs from 50 ms early to two wait slices late. The send notices the stop flag or
    // the stall only between the slices of its waiting.
    EXPECT_GE(took, c.ends_after_ms - 50);
    EXPECT_LT(took, c.ends_after_ms + 2 * line::SendWait::kSliceMs);
    EXPECT_TRUE(port.CarrierLossRaised());
    EXPECT_TRUE(port.NoCarrier());
  }
}

TEST(SocketPort, DroppingDtrHangsUp) {
  Call call;
  SocketPort port(call.TakeDoor());
  port.SerialOpen(1, 0, true);
  port.SetDtr(true);  // nothing to do
  EXPECT_FALSE(port.NoCarrier());
  port.SetDtr(false);
  EXPECT_TRUE(port.NoCarrier());
  char c;
  ASSERT_TRUE(WaitFor(call.caller, POLLIN, 2000));
  // recv returning 0 is an orderly end of stream: hanging up closes the connection rather than
  // resetting it.
  EXPECT_EQ(recv(call.caller, &c, 1, 0), 0);  // the caller sees the end
}

TEST(SocketPort, ClosingKeepsTheCaller) {
  Call call;
  const int fd = call.TakeDoor();
  SocketPort port(fd);
  ASSERT_EQ(port.SerialOpen(1, 0, true), line::kFossilPresent);
  port.SerialCloseForReopen();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.InputFd(), -1);
  SendAll(call.caller, "k");
  ASSERT_EQ(port.SerialOpen(1, 0, true), line::kFossilPresent);
  EXPECT_EQ(ReadFromPort(port, 1), "k");
  port.SerialClose();
  // F_GETFD fails with EBADF on a closed descriptor. A success shows SerialClose left the socket
  // open for the next SerialOpen.
  EXPECT_NE(fcntl(fd, F_GETFD), -1);  // still open for a later open
  ASSERT_EQ(port.SerialOpen(1, 0, true), line::kFossilPresent);
  port.SendString("ok");
  EXPECT_EQ(ReadFromSocket(call.caller, 2), "ok");
  EXPECT_FALSE(port.NoCarrier());
}

// The read end of a pipe whose write end is closed is no socket. The open returns 0, and OpenError
// names the pipe.
TEST(SocketPort, OpenFailsOnWhatIsNoCallersSocket) {
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  close(pipe_fds[1]);
  SocketPort port(pipe_fds[0]);  // the port closes it
  EXPECT_EQ(port.SerialOpen(1, 0, true), 0);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_NE(port.OpenError().find("pipe"), std::string::npos) << port.OpenError();
  // After a failed open, NoCarrier answers true at once, but the loss is raised only by the next
  // read attempt.
  EXPECT_TRUE(port.NoCarrier());
  EXPECT_FALSE(port.CarrierLossRaised());
  EXPECT_FALSE(port.DataAvailable());
  EXPECT_TRUE(port.CarrierLossRaised());
}

TEST(SocketCheck, OnlyAConnectedStreamSocketIsACaller) {
  Call call;
  Listener listener;
  int unconnected = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  int closed = dup(pipe_fds[0]);  // opened last, so nothing reuses its number
  close(closed);

  // Whatever waits on the connection must still be there after the check.
  SendAll(call.caller, "typed");
  SendAll(call.door, "shown");
  ASSERT_TRUE(WaitFor(call.door, POLLIN, 2000));
  ASSERT_TRUE(WaitFor(call.caller, POLLIN, 2000));

  struct Case {
    const char* what;
    int fd;
    const char* reason;  // a word of the reason; nullptr when accepted
  };
  for (const Case& c : std::vector<Case>{
           {"door's end", call.door, nullptr},
           {"caller's end", call.caller, nullptr},
           {"negative", -1, "no socket"},
           {"closed", closed, "not open"},
           {"terminal", slave, "terminal"},
           {"pipe", pipe_fds[0], "pipe"},
           {"file", fileno(file), "file"},
           {"listening", listener.fd, "listening"},
           {"unconnected", unconnected, "no caller connected"},
           {"datagram", datagram, "not a stream"},
       }) {
    // Starting with "stale" shows that why is cleared on success, not merely left alone.
    std::string why = "stale";
    EXPECT_EQ(CheckCallerSocket(c.fd, why), c.reason == nullptr) << c.what << ": " << why;
    if (c.reason == nullptr) {
      EXPECT_EQ(why, "") << c.what;
    } else {
      EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
  }
  char buffer[16];
  // Exactly the five bytes sent before the checks are still queued at each end. Running
  // CheckCallerSocket on both ends consumed and added nothing.
  EXPECT_EQ(recv(call.door, buffer, sizeof buffer, MSG_DONTWAIT), 5);
  EXPECT_EQ(std::string(buffer, 5), "typed");
  EXPECT_EQ(recv(call.caller, buffer, sizeof buffer, MSG_DONTWAIT), 5);
  EXPECT_EQ(std::string(buffer, 5), "shown");

  fclose(file);
  close(master);
  close(slave);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  close(unconnected);
  close(datagram);
}

TEST(SocketConnect, ReachesAListeningPort) {
  Listener listener;
  // Both the numeric address and the name "localhost" must connect and leave why empty.
  for (const std::string& address :
       {listener.Address(), "localhost:" + std::to_string(listener.port)}) {
    std::string why = "stale";
    int fd = ConnectTo(address, 2000, why);
    ASSERT_GE(fd, 0) << address << ": " << why;
    EXPECT_EQ(why, "");
    int accepted = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    EXPECT_TRUE(CheckCallerSocket(fd, why)) << why;
    SocketPort port(fd);
    ASSERT_EQ(port.SerialOpen(1, 0, true), line::kFossilPresent);
    port.SendString("hi");
    EXPECT_EQ(ReadFromSocket(accepted, 2), "hi");
    // Only the accepted end is closed here; the port closes its own descriptor when it goes out of
    // scope at the end of the iteration.
    close(accepted);
  }
}

TEST(SocketConnect, ReachesAnIpv6Loopback) {
  int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  socklen_t size = sizeof a;
  // A listener on ::1 at a port the kernel picks. Hosts without IPv6 loopback skip the test
  // instead of failing it.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    if (fd >= 0) close(fd);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  std::string why;
  int connected = ConnectTo("[::1]:" + std::to_string(ntohs(a.sin6_port)), 2000, why);
  EXPECT_GE(connected, 0) << why;
  if (connected >= 0) close(connected);
  close(fd);
}

TEST(SocketConnect, RefusedQuicklyWhereNothingListens) {
  Listener listener;
  const std::string address = listener.Address();
  // With the listener closed, nothing listens at its port. Loopback refuses at once, so the call
  // must fail well under its 5 second timeout.
  listener.Close();
  std::string why;
  const auto start = Clock::now();
  EXPECT_EQ(ConnectTo(address, 5000, why), -1);
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_NE(why.find("refused"), std::string::npos) << why;
}

TEST(SocketConnect, GivesUpAfterTheTimeout) {
  // A listener whose queue is full leaves further connections unanswered.
  Listener listener(0);
  std::vector<int> queued;
  for (int i = 0; i < 2; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(listener.port);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    queued.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string why;
  const auto start = Clock::now();
  int fd = ConnectTo(listener.Address(), 300, why);
  const long long ms = MsSince(start);
  if (fd >= 0) {
    close(fd);
    for (int q : queued) close(q);
    GTEST_SKIP() << "this kernel answered a connection past the listener's queue";
  }
  // The failure must come from the 300 ms timeout, not from an early error. The message must say
  // that nothing answered and give the timeout.
  EXPECT_GE(ms, 250);
  EXPECT_LT(ms, 2000);
  EXPECT_NE(why.find("no answer"), std::string::npos) << why;
  EXPECT_NE(why.find("300 ms"), std::string::npos) << why;
  for (int q : queued) close(q);
}

TEST(SocketConnect, BadAddresses) {
  // Each form lacks something or has something extra: an empty host or port, port 0 or above
  // 65535, a service name, trailing junk, an unbracketed IPv6 address, or a bracket not closed or
  // not followed by a colon. Each must be refused as "bad address".
  for (const char* address :
       {"", "localhost", "127.0.0.1:", ":23", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:telnet",
        "127.0.0.1:23x", "::1:23", "[::1]23", "[::1"}) {
    std::string why;
    EXPECT_EQ(ConnectTo(address, 500, why), -1) << address;
    EXPECT_NE(why.find("bad address"), std::string::npos) << address << ": " << why;
  }
}

}  // namespace
}  // namespace line
