#include "line/termios_guard.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace line {
namespace {

// A fixed table rather than a container: the signal path must be able to
// walk it at any moment without allocation or locks.
constexpr int kSlots = 16;

enum SlotState : int { kFree = 0, kBusy = 1, kHeld = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  int fd = -1;
  dev_t device = 0;
  unsigned long sequence = 0;
  termios original{};
  termios applied{};
  int modem_saved = 0;     // lines whose first state is remembered
  int modem_original = 0;  // that state
};

static_assert(std::atomic<int>::is_always_lock_free);

Slot g_slots[kSlots];
unsigned long g_sequence = 0;
bool g_exit_hook = false;

bool DeviceOf(int fd, dev_t* device) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  *device = st.st_rdev;
  return true;
}

// The descriptor may have been closed and its number reused since.
bool StillSameDevice(const Slot& slot) {
  dev_t device = 0;
  return DeviceOf(slot.fd, &device) && device == slot.device;
}

int SetAttributes(int fd, const termios& t) {
  int rc;
  do {
    rc = tcsetattr(fd, TCSANOW, &t);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

void PutModemLinesBack(const Slot& slot) {
  int raise = slot.modem_original & slot.modem_saved;
  int drop = ~slot.modem_original & slot.modem_saved;
  if (raise != 0) ioctl(slot.fd, TIOCMBIS, &raise);
  if (drop != 0) ioctl(slot.fd, TIOCMBIC, &drop);
}

void GiveBack(const Slot& slot) {
  if (!StillSameDevice(slot)) return;
  PutModemLinesBack(slot);
  SetAttributes(slot.fd, slot.original);
}

// Newest held slot matching fd (device == nullptr) or a device.
Slot* Newest(int fd, const dev_t* device, const Slot* except = nullptr) {
  Slot* best = nullptr;
  for (Slot& slot : g_slots) {
    if (&slot == except || slot.state.load() != kHeld) continue;
    bool match = device != nullptr ? slot.device == *device : slot.fd == fd;
    if (match && (best == nullptr || slot.sequence > best->sequence)) best = &slot;
  }
  return best;
}

termios RawFrom(termios t, const RawOptions& options) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                 IXANY | IMAXBEL | IUCLC);
  if (!options.keep_framing) t.c_iflag &= ~INPCK;
  if (options.xon_xoff) t.c_iflag |= IXON | IXOFF;
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  if (!options.keep_framing) {
    t.c_cflag &= ~(CSIZE | PARENB);
    t.c_cflag |= CS8;
  }
  t.c_cflag |= CREAD;
  if (options.rts_cts) t.c_cflag |= CRTSCTS;
  if (options.modem_control) t.c_cflag &= ~(CLOCAL | HUPCL);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// The signals that end a program at a fault, and what was installed for each
// before (a sanitizer's handler, or the default).
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_before[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  RestoreAllTerminals();
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == sig) sigaction(sig, &g_before[i], nullptr);
  // A fault from the processor happens again on return, now reaching the
  // earlier handler with its own details; a signal sent by a process (abort,
  // kill) is sent again.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void InstallFatalSignalHandlers() {
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &action, &g_before[i]);
}

void RegisterExitHook() {
  if (g_exit_hook) return;
  g_exit_hook = true;
  std::atexit([] { RestoreAllTerminals(); });
  InstallFatalSignalHandlers();
}

}  // namespace

bool TermiosGuard::MakeRaw(int fd) { return MakeRaw(fd, RawOptions{}); }

bool TermiosGuard::MakeRaw(int fd, const RawOptions& options) {
  termios current{};
  dev_t device = 0;
  if (fd < 0 || tcgetattr(fd, &current) != 0 || !DeviceOf(fd, &device)) return false;
  Slot* slot = nullptr;
  for (Slot& candidate : g_slots) {
    int expected = kFree;
    if (candidate.state.compare_exchange_strong(expected, kBusy)) {
      slot = &candidate;
      break;
    }
  }
  // A full table refuses rather than change a mode it could not give back.
  if (slot == nullptr) return false;
  RegisterExitHook();

  const Slot* earlier = Newest(-1, &device, slot);
  slot->fd = fd;
  slot->device = device;
  slot->sequence = ++g_sequence;
  slot->original = earlier != nullptr ? earlier->original : current;
  if (options.modem_control) slot->original.c_cflag &= ~HUPCL;
  slot->applied = RawFrom(current, options);
  slot->modem_saved = 0;
  slot->modem_original = 0;
  // Held before the change, so a signal arriving during it still restores.
  slot->state.store(kHeld);
  if (SetAttributes(fd, slot->applied) != 0) {
    slot->state.store(kFree);
    return false;
  }
  return true;
}

bool TermiosGuard::SetModemLine(int fd, int line, bool on) {
  if (fd < 0) return false;
  if (Slot* slot = Newest(fd, nullptr); slot != nullptr && (slot->modem_saved & line) != line) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) return false;
    int fresh = line & ~slot->modem_saved;
    slot->modem_original = (slot->modem_original & ~fresh) | (bits & fresh);
    slot->modem_saved |= fresh;
  }
  int bits = line;
  return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

void TermiosGuard::Restore(int fd) {
  Slot* slot = Newest(fd, nullptr);
  if (slot == nullptr) return;
  int expected = kHeld;
  if (!slot->state.compare_exchange_strong(expected, kBusy)) return;
  if (Slot* below = Newest(-1, &slot->device, slot); below != nullptr) {
    // Another holder keeps the terminal: back to its mode, and it inherits
    // the modem lines still to be put back.
    int inherited = slot->modem_saved & ~below->modem_saved;
    below->modem_original = (below->modem_original & ~inherited) |
                            (slot->modem_original & inherited);
    below->modem_saved |= inherited;
    if (StillSameDevice(*slot)) SetAttributes(slot->fd, below->applied);
  } else {
    GiveBack(*slot);
  }
  slot->state.store(kFree);
}

void TermiosGuard::RestoreAll() { RestoreAllTerminals(); }

void RestoreAllTerminals() {
  const int saved_errno = errno;
  // Newest first, so that where two descriptors name one terminal under
  // different device numbers (/dev/tty and its pts) the oldest original wins.
  for (;;) {
    Slot* newest = nullptr;
    for (Slot& slot : g_slots) {
      if (slot.state.load() == kHeld && (newest == nullptr || slot.sequence > newest->sequence)) {
        newest = &slot;
      }
    }
    if (newest == nullptr) break;
    int expected = kHeld;
    if (!newest->state.compare_exchange_strong(expected, kBusy)) continue;
    GiveBack(*newest);
    newest->state.store(kFree);
  }
  errno = saved_errno;
}

}  // namespace line
