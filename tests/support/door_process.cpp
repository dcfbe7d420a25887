/*
 * Runs a door as a child process and plays the caller's side of its line in real time. Spawn
 * forks, lets the test's setup arrange descriptors in the child, then execs the program.
 * WaitForExit reaps the child without blocking, draining a descriptor between checks if one is
 * given. CallerEnd owns the caller's descriptors: every read goes through ReadSome, which appends
 * to seen, feeds the emulator and answers cursor-position requests. WaitFor and WaitForScreen loop
 * on ReadSome in 100 ms steps until their text shows, the time runs out or the line ends.
 */
#include "tests/support/door_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testing_support {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::function<void()>& setup) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // setup runs only in the child after fork, so its descriptor and environment changes touch
    // neither the test process nor other children.
    if (setup) setup();
    // argv[0] is the program path itself; the pointers stay valid because the child leaves this
    // scope only through exec or _exit.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the copied stdio buffers and atexit handlers, and
    // 127 is the shell's code for a command that could not run.
    _exit(127);
  }
  return pid;
}

int WaitForExit(pid_t& pid, int ms, int drain) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    int status = 0;
    // WNOHANG makes waitpid return at once, so the deadline is checked on every pass; once reaped,
    // pid becomes -1 so the caller knows there is nothing left to wait for or kill. A child killed
    // by signal 9 gives 137.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Polling the drain for up to 10 ms is also the loop's pause, so the loop does not spin.
    if (drain >= 0) {
      char buf[4096];
      pollfd p{drain, POLLIN, 0};
      if (poll(&p, 1, 10) > 0 && read(drain, buf, sizeof buf) <= 0) {
      }
    } else {
      usleep(10000);
    }
  }
  // On timeout pid is left as it was, so the child can still be waited for or killed.
  return -1;
}

CallerEnd::~CallerEnd() { Close(); }

// Resetting both to -1 makes a second Close, and the destructor after an explicit Close, do
// nothing.
void CallerEnd::Close() {
  if (fd >= 0) close(fd);
  if (send_fd >= 0) close(send_fd);
  fd = send_fd = -1;
}

// Takes in what arrives within `ms`; false when the line has ended.
bool CallerEnd::ReadSome(int ms) {
  pollfd p{fd, POLLIN, 0};
  // A timeout or poll error counts as nothing yet, not as an ended line; only a read of zero or
  // less reports the end.
  if (poll(&p, 1, ms) <= 0) return true;
  char buf[4096];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  // seen keeps the raw bytes for WaitFor, while the emulator gets the same bytes for
  // WaitForScreen.
  seen.append(buf, static_cast<size_t>(n));
  screen.Feed(std::string_view(buf, static_cast<size_t>(n)));
  // Answer each cursor-position request once, as a terminal does.
  for (size_t at = seen.find("\x1b[6n", probe_from); answer_probe && at != std::string::npos;
       at = seen.find("\x1b[6n", probe_from)) {
    // probe_from moves past each request found, so a request is answered only once even though
    // seen is searched again after every read; the reply reports row 5, column 1.
    probe_from = at + 4;
    Send("\x1b[5;1R");
  }
  return true;
}

// The final search decides the result, so text that came on the last read before the deadline or
// the line's end still counts.
bool CallerEnd::WaitFor(const std::string& text, int seconds, size_t from) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (seen.find(text, from) == std::string::npos && Clock::now() < end)
    if (!ReadSome(100)) break;
  return seen.find(text, from) != std::string::npos;
}

bool CallerEnd::WaitForScreen(const std::string& text, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (screen.Text().find(text) == std::string::npos && Clock::now() < end)
    if (!ReadSome(100)) break;
  return screen.Text().find(text) != std::string::npos;
}

void CallerEnd::Send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Keys go to send_fd when one is set, else back on fd; a short write loops on the remaining
    // bytes.
    const ssize_t n = write(send_fd >= 0 ? send_fd : fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("the caller's line is gone");
    done += static_cast<size_t>(n);
  }
}

}  // namespace testing_support
