// The floor of the socket echo figures: the least a program can do to echo a
// caller on a socket it inherited, as a door does. It blocks in read and
// writes back at once whatever came, until the caller hangs up.
//
//   socket_echo FD
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  char* end = nullptr;
  const long fd = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
  if (fd < 0 || end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "usage: socket_echo FD\n");
    return 2;
  }
  const int line = static_cast<int>(fd);
  // As the door does: a lone byte goes out without waiting for an ack.
  int on = 1;
  setsockopt(line, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  char buffer[512];
  for (;;) {
    const ssize_t n = read(line, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(line, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return 0;
      done += w;
    }
  }
}
