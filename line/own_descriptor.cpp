/*
 * Reopens what fd names through /proc/self/fd to get a separate open file description, then
 * compares device, inode and rdev with the original, closing the new descriptor and returning -1
 * on any failure.
 */
#include "line/own_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace line {

int OpenOwnNonBlocking(int fd, int access) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  // Opening the multiplexer makes a new pseudo-terminal, not this one.
  if (S_ISCHR(st.st_mode) && major(st.st_rdev) == 5 && minor(st.st_rdev) == 2) return -1;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  int own;
  do {
    own = open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (own < 0 && errno == EINTR);
  if (own < 0) return -1;
  struct stat mine {};
  // A mismatch means the path led to a different file than fd.
  if (fstat(own, &mine) != 0 || mine.st_dev != st.st_dev || mine.st_ino != st.st_ino ||
      mine.st_rdev != st.st_rdev) {
    close(own);
    return -1;
  }
  return own;
}

}  // namespace line
