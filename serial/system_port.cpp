#include "serial/system_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "serial/termios_guard.h"

namespace serial {
namespace {

// Longest single wait of SendString before it looks at the carrier again.
constexpr int kSendSliceMs = 1000;
// A blocking stdout is written only this much at a time after poll reported
// room, so the write itself cannot block.
constexpr std::size_t kBlockingChunk = 256;
// PurgeInput discards at most this much from a descriptor that is no
// terminal, so a flood cannot keep it busy.
constexpr std::size_t kPurgeLimit = 64 * 1024;

constexpr short kGoneEvents = POLLHUP | POLLERR | POLLNVAL;

bool AccessModeAllows(int fd, bool write) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  int mode = flags & O_ACCMODE;
  return mode == O_RDWR || mode == (write ? O_WRONLY : O_RDONLY);
}

bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

void Pause(int ms) { poll(nullptr, 0, ms); }

}  // namespace

SystemPort::~SystemPort() { SerialClose(); }

std::string SystemPort::DevicePath(int port) {
  std::string name = "ZOLT_COM" + std::to_string(port);
  const char* set = std::getenv(name.c_str());
  if (set != nullptr && *set != '\0') return set;
  return "/dev/ttyS" + std::to_string(port - 1);
}

int16_t SystemPort::SerialOpen(int16_t port, int16_t status, bool use_fossil) {
  SerialClose();
  carrier_lost_ = false;
  loss_raised_ = false;
  open_failed_ = false;
  pending_ = -1;
  bool opened;
  if (use_fossil) {
    opened = OpenFossil();
  } else {
    irq_number_ = status;
    opened = OpenUart(port);
  }
  if (!opened) {
    open_failed_ = true;
    carrier_lost_ = true;
  }
  if (!use_fossil) return 0;
  return opened ? kFossilPresent : 0;
}

bool SystemPort::OpenFossil() {
  if (!AccessModeAllows(0, false) || !AccessModeAllows(1, true)) return false;
  in_fd_ = 0;
  out_fd_ = 1;
  in_is_tty_ = isatty(0) != 0;
  raw_in_ = in_is_tty_ && TermiosGuard::MakeRaw(0);
  // One terminal on both descriptors shares one set of modes.
  raw_out_ = isatty(1) != 0 && !SameTerminal(0, 1) && TermiosGuard::MakeRaw(1);
  struct stat st {};
  out_is_socket_ = fstat(1, &st) == 0 && S_ISSOCK(st.st_mode);
  // The descriptors belong to the BBS as well, so their flags stay as found;
  // a socket is written with MSG_DONTWAIT instead.
  int flags = fcntl(1, F_GETFL);
  out_nonblocking_ = out_is_socket_ || (flags >= 0 && (flags & O_NONBLOCK) != 0);
  modem_lines_ = false;
  mode_ = Mode::kFossil;
  return true;
}

bool SystemPort::OpenUart(int port) {
  if (port < 1) return false;
  std::string path = DevicePath(port);
  int fd;
  do {
    // Non-blocking so the open does not wait for DCD; it stays so, and
    // reads and writes handle EAGAIN.
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  RawOptions options;
  options.keep_framing = true;
  options.xon_xoff = true;
  options.rts_cts = true;
  options.modem_control = true;
  if (!TermiosGuard::MakeRaw(fd, options)) {
    close(fd);
    return false;
  }
  int bits = 0;
  modem_lines_ = ioctl(fd, TIOCMGET, &bits) == 0;
  in_fd_ = fd;
  out_fd_ = fd;
  in_is_tty_ = true;
  out_is_socket_ = false;
  out_nonblocking_ = true;
  mode_ = Mode::kUart;
  return true;
}

void SystemPort::SerialClose() {
  if (mode_ == Mode::kUart) {
    TermiosGuard::Restore(in_fd_);
    close(in_fd_);
  } else if (mode_ == Mode::kFossil) {
    if (raw_out_) TermiosGuard::Restore(1);
    if (raw_in_) TermiosGuard::Restore(0);
  }
  mode_ = Mode::kClosed;
  in_fd_ = -1;
  out_fd_ = -1;
  raw_in_ = false;
  raw_out_ = false;
  open_failed_ = false;
  pending_ = -1;
}

bool SystemPort::CarrierPresent() {
  if (mode_ == Mode::kUart && modem_lines_) {
    int bits = 0;
    if (ioctl(in_fd_, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) == 0) return false;
  }
  pollfd fds[2] = {};
  nfds_t count = 1;
  fds[0].fd = in_fd_;
  // A socket whose caller closed shows it here before any read does.
  fds[0].events = mode_ == Mode::kFossil ? POLLRDHUP : 0;
  if (out_fd_ != in_fd_) {
    fds[1].fd = out_fd_;
    count = 2;
  }
  if (poll(fds, count, 0) <= 0) return true;
  for (nfds_t i = 0; i < count; ++i) {
    if ((fds[i].revents & (kGoneEvents | POLLRDHUP)) != 0) return false;
  }
  return true;
}

void SystemPort::LoseCarrier(bool raise) {
  carrier_lost_ = true;
  if (raise) loss_raised_ = true;
}

bool SystemPort::Fill(bool raise) {
  if (pending_ >= 0) return true;
  if (mode_ == Mode::kClosed) {
    if (open_failed_ && raise) loss_raised_ = true;
    return false;
  }
  if (carrier_lost_ || !CarrierPresent()) {
    LoseCarrier(raise);
    return false;
  }
  pollfd p{in_fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  if ((p.revents & POLLIN) == 0) {
    if ((p.revents & kGoneEvents) != 0) LoseCarrier(raise);
    return false;
  }
  // One byte at a time: a byte waits here only when the kernel has no more,
  // so waiting on InputFd() never sleeps on data already taken in.
  unsigned char byte = 0;
  ssize_t n = read(in_fd_, &byte, 1);
  if (n == 1) {
    pending_ = byte;
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  // End of file, or EIO from a terminal that was hung up.
  LoseCarrier(raise);
  return false;
}

bool SystemPort::DataAvailable() { return Fill(true); }

int SystemPort::ReceiveChar() {
  if (!Fill(true)) return 0;
  int byte = pending_;
  pending_ = -1;
  return byte;
}

void SystemPort::PurgeInput() {
  pending_ = -1;
  if (mode_ == Mode::kClosed) return;
  if (in_is_tty_) {
    tcflush(in_fd_, TCIFLUSH);
    return;
  }
  char sink[512];
  for (std::size_t dropped = 0; dropped < kPurgeLimit;) {
    pollfd p{in_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return;
    ssize_t n = read(in_fd_, sink, sizeof sink);
    if (n > 0) {
      dropped += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) LoseCarrier(false);
    return;
  }
}

bool SystemPort::NoCarrier() {
  if (mode_ != Mode::kClosed && !carrier_lost_ && !CarrierPresent()) carrier_lost_ = true;
  return carrier_lost_;
}

void SystemPort::SetDtr(bool on) {
  // A pseudo-terminal has no DTR; nothing else can be done for it.
  if (mode_ == Mode::kUart) TermiosGuard::SetModemLine(in_fd_, TIOCM_DTR, on);
}

SystemPort::Wait SystemPort::WaitWritable() {
  pollfd p{out_fd_, POLLOUT, 0};
  int r = poll(&p, 1, kSendSliceMs);
  if (r < 0) return errno == EINTR ? Wait::kTimeout : Wait::kGone;
  if (r == 0) return Wait::kTimeout;
  if ((p.revents & POLLOUT) != 0) return Wait::kReady;
  return Wait::kGone;
}

long SystemPort::WriteSome(const char* data, std::size_t size) {
  // MSG_NOSIGNAL: a socket whose caller left must not raise SIGPIPE.
  if (out_is_socket_) return send(out_fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return write(out_fd_, data, size);
}

void SystemPort::SendString(std::string_view text) {
  if (mode_ == Mode::kClosed) {
    if (open_failed_ && !text.empty()) loss_raised_ = true;
    return;
  }
  if (text.empty()) return;
  if (carrier_lost_ || !CarrierPresent()) {
    LoseCarrier(true);
    return;
  }
  std::size_t done = 0;
  bool wait_first = !out_nonblocking_;
  while (done < text.size()) {
    if (wait_first) {
      Wait w = WaitWritable();
      if (w == Wait::kGone) {
        LoseCarrier(true);
        return;
      }
      if (w == Wait::kTimeout) {
        // Flow control may hold the output for long; the carrier is the
        // only reason to give up.
        if (!CarrierPresent()) {
          LoseCarrier(true);
          return;
        }
        continue;
      }
    }
    std::size_t size = text.size() - done;
    if (!out_nonblocking_) size = std::min(size, kBlockingChunk);
    long n = WriteSome(text.data() + done, size);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      wait_first = !out_nonblocking_;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // poll promised room that the write did not find: do not spin on it.
      if (wait_first) Pause(10);
      wait_first = true;
      continue;
    }
    // EPIPE, EIO, ECONNRESET...: the caller is gone.
    LoseCarrier(true);
    return;
  }
}

}  // namespace serial
