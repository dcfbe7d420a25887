// The telnet layer against a real telnet client, connected as a BBS would
// hand it to the door: the client's terminal is a pseudo-terminal here.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "line/socket_port.h"
#include "line/telnet_port.h"

namespace line {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kClient = "/usr/bin/telnet";

bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// Everything the client shows on its terminal until `wanted` appears or
// `ms` pass.
std::string ScreenUntil(int master, const std::string& wanted, int ms) {
  std::string screen;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (screen.find(wanted) == std::string::npos && Clock::now() < end) {
    if (!Readable(master, 50)) continue;
    char buffer[512];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  return screen;
}

class TelnetClient : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kClient, X_OK) != 0) GTEST_SKIP() << kClient << " is not installed";
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), size), 0);
    ASSERT_EQ(listen(listener_, 1), 0);
    ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size), 0);
    const std::string port = std::to_string(ntohs(a.sin_port));
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      execl(kClient, "telnet", "127.0.0.1", port.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(Readable(listener_, 5000)) << "the client did not connect";
    caller_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(caller_, 0);
  }

  void TearDown() override {
    if (caller_ >= 0) close(caller_);
    if (pid_ > 0) {
      // The client leaves when the connection closes; it is made to if not.
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
        if (i == 50) kill(pid_, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    if (master_ >= 0) close(master_);
    if (listener_ >= 0) close(listener_);
  }

  // What a BBS does before starting the door: character mode, its echo.
  void NegotiateAsTheBbs() {
    const std::string ask = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03";
    ASSERT_EQ(send(caller_, ask.data(), ask.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(ask.size()));
    const auto end = Clock::now() + std::chrono::milliseconds(200);
    while (Clock::now() < end) {
      if (!Readable(caller_, 20)) continue;
      char answers[256];
      if (recv(caller_, answers, sizeof answers, 0) <= 0) break;
    }
    // The client's terminal leaves line mode once it has taken the answers in.
    for (int i = 0; i < 250; ++i) {
      termios t{};
      if (tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "the client stayed in line mode";
  }

  int listener_ = -1;
  int master_ = -1;
  int caller_ = -1;
  pid_t pid_ = -1;
};

TEST_F(TelnetClient, DataBothWaysThroughSocketAndTelnetPorts) {
  NegotiateAsTheBbs();
  SocketPort socket_port(caller_);
  caller_ = -1;  // the port owns it now
  TelnetPort port(socket_port);
  ASSERT_EQ(port.SerialOpen(1, 0, true), line::kFossilPresent);

  port.SendString("x\xffy");
  const std::string screen = ScreenUntil(master_, "x\xffy", 5000);
  EXPECT_NE(screen.find("x\xffy"), std::string::npos) << screen;

  ASSERT_EQ(write(master_, "ab\r", 3), 3);
  std::string typed;
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (typed.size() < 3 && Clock::now() < end) {
    while (port.DataAvailable()) typed += static_cast<char>(port.ReceiveChar());
    Readable(port.InputFd(), 50);
  }
  // The client's CR NUL (or CR LF) is one CR, and nothing else follows.
  Readable(port.InputFd(), 200);
  while (port.DataAvailable()) typed += static_cast<char>(port.ReceiveChar());
  EXPECT_EQ(typed, "ab\r");
  EXPECT_FALSE(port.CarrierLossRaised());
}

}  // namespace
}  // namespace line
