#include "platform/fdio.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// Waits until the descriptor is ready for the events (or reports a hang-up or an error,
// which the next call then meets); false when the wait itself fails.
bool WaitReady(int fd, short events) {
  struct pollfd p = {fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, -1);
    if (r > 0) return (p.revents & POLLNVAL) == 0;
    if (r < 0 && errno != EINTR && errno != EAGAIN) return false;
  }
}

bool NotReady(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

}  // namespace

bool WriteFully(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && NotReady(errno)) {
      if (!WaitReady(fd, POLLOUT)) return false;
    } else {
      return false;
    }
  }
  return true;
}

ssize_t ReadSome(int fd, char* p, std::size_t n) {
  for (;;) {
    ssize_t r = ::read(fd, p, n);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    if (!NotReady(errno) || !WaitReady(fd, POLLIN)) return -1;
  }
}
