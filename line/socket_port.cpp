#include "line/socket_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/key_path.h"

namespace line {
namespace {

constexpr short kGoneEvents = POLLHUP | POLLERR | POLLNVAL;

std::string Described(int fd) { return "descriptor " + std::to_string(fd); }

// What a descriptor that is no socket is, for the reason given to the sysop.
std::string KindOf(int fd, const struct stat& st) {
  if (S_ISCHR(st.st_mode)) return isatty(fd) != 0 ? "a terminal" : "a character device";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISREG(st.st_mode)) return "a file";
  if (S_ISDIR(st.st_mode)) return "a directory";
  return "something else";
}

// "host:port" or "[v6 address]:port"; false when it is neither.
bool SplitHostPort(std::string_view text, std::string& host, std::string& port) {
  std::size_t colon;
  if (text.starts_with('[')) {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return false;
    }
    host = text.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = text.substr(0, colon);
    // An IPv6 address without brackets cannot be told from its port.
    if (host.find(':') != std::string::npos) return false;
  }
  port = text.substr(colon + 1);
  if (host.empty() || port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  int number = std::stoi(port);
  return number >= 1 && number <= 65535;
}

std::string ConnectError(int error, std::string_view target, int timeout_ms) {
  std::string where(target);
  switch (error) {
    case ECONNREFUSED:
      return "connection refused by " + where + " (nothing listens there)";
    case ENETUNREACH:
    case EHOSTUNREACH:
      return where + " is unreachable (" + std::strerror(error) + ")";
    case ETIMEDOUT:
      return "no answer from " + where + " within " + std::to_string(timeout_ms) + " ms";
    default:
      return "cannot connect to " + where + ": " + std::strerror(error);
  }
}

// 0 once connected; otherwise the error (ETIMEDOUT when time ran out).
int ConnectOne(const addrinfo& address, std::chrono::steady_clock::time_point deadline,
               int& fd) {
  fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
              address.ai_protocol);
  if (fd < 0) return errno;
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

}  // namespace

bool CheckCallerSocket(int fd, std::string& why) {
  if (fd < 0) {
    why = "no socket descriptor was given";
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    why = Described(fd) + " is not open";
    return false;
  }
  if (!S_ISSOCK(st.st_mode)) {
    why = Described(fd) + " is " + KindOf(fd, st) + ", not a socket";
    return false;
  }
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) {
    why = Described(fd) + " is a socket but not a stream (TCP) socket";
    return false;
  }
  int listening = 0;
  size = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0) {
    why = Described(fd) + " is a listening socket, not a caller's connection";
    return false;
  }
  sockaddr_storage peer{};
  size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
    why = Described(fd) + " is a socket with no caller connected (" + std::strerror(errno) + ")";
    return false;
  }
  why.clear();
  return true;
}

int ConnectTo(std::string_view host_port, int timeout_ms, std::string& why) {
  std::string host, port;
  if (!SplitHostPort(host_port, host, port)) {
    why = "bad address \"" + std::string(host_port) + "\" (expected host:port or [v6 address]:port)";
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (int r = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); r != 0) {
    why = "bad address \"" + std::string(host_port) + "\": " + gai_strerror(r);
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int error = ETIMEDOUT;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    error = ConnectOne(*a, deadline, fd);
    if (error == 0) break;
    if (fd >= 0) close(fd);
    fd = -1;
    if (error == ETIMEDOUT) break;  // no time left for the other addresses
  }
  freeaddrinfo(found);
  if (fd < 0) {
    why = ConnectError(error, host_port, timeout_ms);
    return -1;
  }
  // Handed over blocking, as a BBS hands its socket; the port never blocks
  // on it anyway.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  why.clear();
  return fd;
}

SocketPort::~SocketPort() {
  if (fd_ >= 0) close(fd_);
}

int16_t SocketPort::SerialOpen(int16_t, int16_t, bool) {
  if (open_) SerialClose();
  carrier_lost_ = false;
  loss_raised_ = false;
  open_failed_ = false;
  carrier_check_.Reset();
  if (!CheckCallerSocket(fd_, open_error_)) {
    // As a failed open of any port: closed, and the carrier counts as lost.
    open_failed_ = true;
    carrier_lost_ = true;
    return 0;
  }
  // Keys echoed one by one must not wait for each other.
  int on = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  open_ = true;
  // The description is the BBS's: never changed, only slept in as it is.
  const int flags = fcntl(fd_, F_GETFL);
  blocking_ = flags >= 0 && (flags & O_NONBLOCK) == 0;
  return line::kFossilPresent;
}

void SocketPort::SerialClose() {
  // The socket stays: the idle refresh reopens it, and the BBS keeps the
  // caller after the door.
  open_ = false;
  open_failed_ = false;
  received_.Clear();
}

void SocketPort::LoseCarrier(bool raise) {
  carrier_lost_ = true;
  if (raise) loss_raised_ = true;
}

bool SocketPort::CallerGone() {
  pollfd p{fd_, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (kGoneEvents | POLLRDHUP)) != 0;
}

long SocketPort::ReadSome(unsigned char* buffer, std::size_t size) {
  ssize_t n = recv(fd_, buffer, size, MSG_DONTWAIT);
  if (n > 0) return n;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  // End of stream, a reset, or a socket that is no more.
  return -1;
}

ZOLT_KEY_PATH bool SocketPort::Fill(std::size_t size) {
  if (received_.Holds()) return true;
  if (!open_) {
    if (open_failed_) loss_raised_ = true;
    return false;
  }
  if (carrier_lost_) {
    LoseCarrier(true);
    return false;
  }
  const long n = received_.Refill(size, [this](unsigned char* b, std::size_t k) { return ReadSome(b, k); });
  if (n < 0) LoseCarrier(true);
  return n > 0;
}

ZOLT_KEY_PATH bool SocketPort::Await(Reflex* reflex) {
  if (received_.Holds()) return true;
  if (!open_ || carrier_lost_ || !blocking_) return false;
  const TickSpan span;  // where a run's keys stand on the wall clock, from here
  const long n = received_.SleepFill(fd_, true);
  if (n == ReceiveBuffer::kWouldBlock) {
    blocking_ = false;  // made non-blocking since: poll from now on
    return true;
  }
  if (n < 0) LoseCarrier(true);
  if (n > 0 && reflex != nullptr) {
    received_.SleepRun(fd_, true, *reflex, span, [this](std::string_view echo) {
      // One send as the floor's; SendString for anything it leaves.
      const ssize_t sent = send(fd_, echo.data(), echo.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent != static_cast<ssize_t>(echo.size()))
        SendString(echo.substr(sent > 0 ? static_cast<std::size_t>(sent) : 0));
    });
  }
  return true;
}

ZOLT_KEY_PATH bool SocketPort::DataAvailable() { return Fill(ReceiveBuffer::kSize); }

ZOLT_KEY_PATH int SocketPort::ReceiveChar() {
  // One byte only: what stays in the kernel is what a wait on InputFd() sees.
  if (!Fill(1)) return 0;
  return received_.Take();
}

void SocketPort::PurgeInput() {
  if (!open_) {
    received_.Clear();
    return;
  }
  if (!received_.Purge([this](unsigned char* b, std::size_t k) { return ReadSome(b, k); }))
    LoseCarrier(false);
}

bool SocketPort::NoCarrier() {
  if (open_ && !carrier_lost_ && carrier_check_.Due() && CallerGone()) carrier_lost_ = true;
  return carrier_lost_;
}

void SocketPort::SetDtr(bool on) {
  // Dropping DTR hangs up; once hung up, a socket cannot be raised again.
  if (on || !open_) return;
  shutdown(fd_, SHUT_RDWR);
  carrier_lost_ = true;
}

SocketPort::Wait SocketPort::WaitWritable(int ms) {
  pollfd p{fd_, POLLOUT, 0};
  int r = poll(&p, 1, ms);
  if (r < 0) return errno == EINTR ? Wait::kTimeout : Wait::kGone;
  if (r == 0) return Wait::kTimeout;
  if ((p.revents & kGoneEvents) != 0) return Wait::kGone;
  return Wait::kReady;
}

ZOLT_KEY_PATH void SocketPort::SendString(std::string_view text) {
  if (!open_) {
    if (open_failed_ && !text.empty()) loss_raised_ = true;
    return;
  }
  if (text.empty()) return;
  if (carrier_lost_) {
    LoseCarrier(true);
    return;
  }
  SendWait wait(watch_);
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL: a caller who left must not raise SIGPIPE.
    ssize_t n = send(fd_, text.data() + done, text.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      wait.Taken();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A caller slow to read is waited for; one who left, one who took
      // nothing for the stall bound, and any caller once the door is to end
      // are given up.
      const int ms = wait.NextWaitMs();
      const Wait w = ms < 0 ? Wait::kGone : WaitWritable(ms);
      if (w == Wait::kGone || (w == Wait::kTimeout && CallerGone())) {
        LoseCarrier(true);
        return;
      }
      continue;
    }
    LoseCarrier(true);
    return;
  }
}

}  // namespace line
