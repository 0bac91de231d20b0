// Runs a program with one end of a pipe in non-blocking mode, as some front ends hand it over,
// and serves the other end late.
//   nonblock_pipe in MS PROGRAM   the program's standard input is the pipe; after MS
//                                 milliseconds this copies its own standard input into it
//   nonblock_pipe out MS PROGRAM  the program's standard output is the pipe; after MS
//                                 milliseconds this copies it to its own standard output
// Exits with the program's status (128 + N when signal N ended it).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

bool Copy(int from, int to) {
  char buf[1 << 14];
  for (;;) {
    ssize_t r = read(from, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r == 0;
    for (ssize_t done = 0; done < r;) {
      ssize_t w = write(to, buf + done, static_cast<std::size_t>(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "in") != 0 && std::strcmp(argv[1], "out") != 0)) {
    std::fprintf(stderr, "usage: nonblock_pipe in|out MS PROGRAM\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a program that stopped early is reported by its status
  bool in = std::strcmp(argv[1], "in") == 0;
  long ms = std::atol(argv[2]);
  int p[2];
  if (pipe(p) != 0) return 2;
  int theirs = in ? p[0] : p[1];
  int ours = in ? p[1] : p[0];
  if (fcntl(theirs, F_SETFL, fcntl(theirs, F_GETFL) | O_NONBLOCK) != 0) return 2;
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    dup2(theirs, in ? 0 : 1);
    close(p[0]);
    close(p[1]);
    execl(argv[3], argv[3], static_cast<char*>(nullptr));
    _exit(127);
  }
  close(theirs);
  struct timespec delay = {ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&delay, nullptr);
  bool ok = in ? Copy(0, ours) : Copy(ours, 1);
  close(ours);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ok) std::fprintf(stderr, "nonblock_pipe: the pipe failed: %s\n", std::strerror(errno));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
