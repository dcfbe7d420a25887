#include "line/system_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/key_path.h"
#include "line/own_descriptor.h"
#include "line/termios_guard.h"

namespace line {
namespace {

// A blocking stdout is written only this much at a time after poll reported
// room, so the write itself cannot block.
constexpr std::size_t kBlockingChunk = 256;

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

bool IsNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0;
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
  // A closed port has nothing to give back, and modes kept by a close for
  // reopening are for this open to take over.
  if (mode_ != Mode::kClosed) SerialClose();
  carrier_lost_ = false;
  loss_raised_ = false;
  open_failed_ = false;
  carrier_check_.Reset();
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
  // Modes kept raw by a close for reopening are taken over, not made again.
  raw_in_ = in_is_tty_ && (kept_raw_in_ || TermiosGuard::MakeRaw(0));
  // One terminal on both descriptors shares one set of modes.
  raw_out_ = isatty(1) != 0 && !SameTerminal(0, 1) && (kept_raw_out_ || TermiosGuard::MakeRaw(1));
  if (kept_raw_in_ && !raw_in_) TermiosGuard::Restore(0);
  if (kept_raw_out_ && !raw_out_) TermiosGuard::Restore(1);
  kept_raw_in_ = kept_raw_out_ = false;

  struct stat in {}, out {};
  fstat(0, &in);
  fstat(1, &out);
  read_fd_ = 0;
  read_io_ = Io::kPollFirst;
  if (S_ISSOCK(in.st_mode)) {
    read_io_ = Io::kSocket;
  } else if (S_ISREG(in.st_mode)) {
    read_io_ = Io::kDirect;
  } else if (S_ISFIFO(in.st_mode) || raw_in_) {
    // Only a raw terminal: with the modes as found (MIN 0) a read that finds
    // nothing would look like end of file.
    own_read_fd_ = OpenOwnNonBlocking(0, O_RDONLY);
    if (own_read_fd_ >= 0) {
      read_fd_ = own_read_fd_;
      read_io_ = Io::kDirect;
      // Opened non-blocking (a pipe's open would wait for a writer), then
      // made blocking: this description is the door's alone.
      await_fd_ = OpenOwnNonBlocking(0, O_RDONLY);
      own_await_fd_ = await_fd_ >= 0;
      if (own_await_fd_ && fcntl(await_fd_, F_SETFL, fcntl(await_fd_, F_GETFL) & ~O_NONBLOCK) != 0)
        DropAwaitFd();
    }
  }
  // A socket's description is shared with the BBS: slept in only as handed over.
  if (read_io_ == Io::kSocket && !IsNonBlocking(0)) await_fd_ = 0;
  write_fd_ = 1;
  write_io_ = Io::kPollFirst;
  if (S_ISSOCK(out.st_mode)) {
    write_io_ = Io::kSocket;
  } else if (S_ISREG(out.st_mode) || IsNonBlocking(1)) {
    write_io_ = Io::kDirect;
  } else if (S_ISFIFO(out.st_mode) || isatty(1) != 0) {
    own_write_fd_ = OpenOwnNonBlocking(1, O_WRONLY);
    if (own_write_fd_ >= 0) {
      write_fd_ = own_write_fd_;
      write_io_ = Io::kDirect;
    }
  }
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
  read_fd_ = fd;
  write_fd_ = fd;
  read_io_ = Io::kDirect;
  write_io_ = Io::kDirect;
  in_is_tty_ = true;
  mode_ = Mode::kUart;
  return true;
}

void SystemPort::SerialCloseForReopen() {
  if (mode_ == Mode::kFossil) {
    // The line stays in the door's raw modes until the reopen takes them
    // over: the BBS's cooked modes would echo and hold the caller's typing.
    kept_raw_in_ = raw_in_;
    kept_raw_out_ = raw_out_;
    raw_in_ = raw_out_ = false;
  }
  SerialClose();
}

void SystemPort::SerialClose() {
  if (mode_ == Mode::kUart) {
    TermiosGuard::Restore(in_fd_);
    close(in_fd_);
  } else if (mode_ == Mode::kFossil) {
    if (raw_out_) TermiosGuard::Restore(1);
    if (raw_in_) TermiosGuard::Restore(0);
  } else if (mode_ == Mode::kClosed) {
    // A close for reopening that no reopen followed: give the modes back now.
    if (kept_raw_out_) TermiosGuard::Restore(1);
    if (kept_raw_in_) TermiosGuard::Restore(0);
    kept_raw_in_ = kept_raw_out_ = false;
  }
  if (own_read_fd_ >= 0) close(own_read_fd_);
  if (own_write_fd_ >= 0) close(own_write_fd_);
  DropAwaitFd();
  own_read_fd_ = -1;
  own_write_fd_ = -1;
  mode_ = Mode::kClosed;
  in_fd_ = -1;
  out_fd_ = -1;
  read_fd_ = -1;
  write_fd_ = -1;
  raw_in_ = false;
  raw_out_ = false;
  open_failed_ = false;
  received_.Clear();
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

long SystemPort::ReadSome(unsigned char* buffer, std::size_t size) {
  if (read_io_ == Io::kPollFirst) {
    pollfd p{read_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return 0;
    if ((p.revents & POLLIN) == 0) return (p.revents & kGoneEvents) != 0 ? -1 : 0;
  }
  ssize_t n = read_io_ == Io::kSocket ? recv(read_fd_, buffer, size, MSG_DONTWAIT)
                                      : read(read_fd_, buffer, size);
  if (n > 0) return n;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  // End of file, or EIO from a terminal that was hung up.
  return -1;
}

ZOLT_KEY_PATH bool SystemPort::Fill(bool raise, std::size_t size) {
  if (received_.Holds()) return true;
  if (mode_ == Mode::kClosed) {
    if (open_failed_ && raise) loss_raised_ = true;
    return false;
  }
  if (carrier_lost_) {
    LoseCarrier(raise);
    return false;
  }
  const long n = received_.Refill(size, [this](unsigned char* b, std::size_t k) { return ReadSome(b, k); });
  if (n < 0) LoseCarrier(raise);
  return n > 0;
}

void SystemPort::DropAwaitFd() {
  if (own_await_fd_) close(await_fd_);
  await_fd_ = -1;
  own_await_fd_ = false;
}

ZOLT_KEY_PATH bool SystemPort::Await(Reflex* reflex) {
  if (received_.Holds()) return true;
  if (await_fd_ < 0 || mode_ != Mode::kFossil || carrier_lost_) return false;
  const TickSpan span;  // where a run's keys stand on the wall clock, from here
  const long n = received_.SleepFill(await_fd_, read_io_ == Io::kSocket);
  if (n == ReceiveBuffer::kWouldBlock) {
    // Somebody made the line non-blocking after all: poll from now on.
    DropAwaitFd();
    return true;
  }
  if (n < 0) LoseCarrier(true);
  // A terminal's or a pipe's output reaches the caller through a kernel
  // worker that mostly runs on this CPU, and only once the door lets it:
  // the door's own work for the keys can wait, the caller's echo cannot.
  // (A socket's send delivers it itself; during the run, the next read
  // lets the worker run.)
  if (n > 0 && reflex != nullptr &&
      received_.SleepRun(await_fd_, read_io_ == Io::kSocket, *reflex, span,
                         [this](std::string_view echo) {
                           // One write where it cannot block; SendString for
                           // anything it leaves.
                           const long sent = write_io_ == Io::kPollFirst
                                                 ? 0
                                                 : WriteSome(echo.data(), echo.size());
                           if (sent != static_cast<long>(echo.size()))
                             SendString(echo.substr(sent > 0 ? static_cast<std::size_t>(sent) : 0));
                         }) &&
      write_io_ != Io::kSocket)
    sched_yield();
  return true;
}

bool SystemPort::DataAvailable() { return Fill(true, ReceiveBuffer::kSize); }

ZOLT_KEY_PATH int SystemPort::ReceiveChar() {
  if (!Fill(true, 1)) return 0;
  return received_.Take();
}

void SystemPort::PurgeInput() {
  received_.Clear();
  if (mode_ == Mode::kClosed) return;
  if (in_is_tty_) {
    tcflush(in_fd_, TCIFLUSH);
    return;
  }
  // From a descriptor that is no terminal, at most ReceiveBuffer::kPurgeLimit.
  if (!received_.Purge([this](unsigned char* b, std::size_t k) { return ReadSome(b, k); }))
    LoseCarrier(false);
}

bool SystemPort::NoCarrier() {
  if (mode_ != Mode::kClosed && !carrier_lost_ && carrier_check_.Due() && !CarrierPresent()) {
    carrier_lost_ = true;
  }
  return carrier_lost_;
}

void SystemPort::SetDtr(bool on) {
  // A pseudo-terminal has no DTR; nothing else can be done for it.
  if (mode_ == Mode::kUart) TermiosGuard::SetModemLine(in_fd_, TIOCM_DTR, on);
}

SystemPort::Wait SystemPort::WaitWritable(int ms) {
  pollfd p{write_fd_, POLLOUT, 0};
  int r = poll(&p, 1, ms);
  if (r < 0) return errno == EINTR ? Wait::kTimeout : Wait::kGone;
  if (r == 0) return Wait::kTimeout;
  if ((p.revents & POLLOUT) != 0) return Wait::kReady;
  return Wait::kGone;
}

SystemPort::Wait SystemPort::AwaitRoom(const SendWait& wait) {
  // Room now is taken whatever the watch says: only a wait is given up.
  const Wait now = WaitWritable(0);
  if (now != Wait::kTimeout) return now;
  const int ms = wait.NextWaitMs();
  return ms < 0 ? Wait::kGone : WaitWritable(ms);
}

ZOLT_KEY_PATH long SystemPort::WriteSome(const char* data, std::size_t size) {
  // MSG_NOSIGNAL: a socket whose caller left must not raise SIGPIPE.
  if (write_io_ == Io::kSocket) return send(write_fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return write(write_fd_, data, size);
}

ZOLT_KEY_PATH void SystemPort::SendString(std::string_view text) {
  if (mode_ == Mode::kClosed) {
    if (open_failed_ && !text.empty()) loss_raised_ = true;
    return;
  }
  if (text.empty()) return;
  // No look at the line first: a write to a connection that is gone fails.
  if (carrier_lost_) {
    LoseCarrier(true);
    return;
  }
  const bool blocking = write_io_ == Io::kPollFirst;
  SendWait wait(watch_);
  std::size_t done = 0;
  bool wait_first = blocking;
  while (done < text.size()) {
    if (wait_first) {
      // Flow control or a caller slow to read may hold the output a while;
      // a dropped carrier, the door's ending and a line that takes nothing
      // for the stall bound give it up.
      Wait w = AwaitRoom(wait);
      if (w == Wait::kGone) {
        LoseCarrier(true);
        return;
      }
      if (w == Wait::kTimeout) {
        if (!CarrierPresent()) {
          LoseCarrier(true);
          return;
        }
        continue;
      }
    }
    std::size_t size = text.size() - done;
    if (blocking) size = std::min(size, kBlockingChunk);
    long n = WriteSome(text.data() + done, size);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      wait.Taken();
      wait_first = blocking;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // poll promised room that the write did not find: do not spin on it,
      // nor on past the watch.
      if (wait_first) {
        if (wait.NextWaitMs() < 0) {
          LoseCarrier(true);
          return;
        }
        Pause(10);
      }
      wait_first = true;
      continue;
    }
    // EPIPE, EIO, ECONNRESET...: the caller is gone.
    LoseCarrier(true);
    return;
  }
}

}  // namespace line
