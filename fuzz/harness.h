// What the fuzz targets share: fatal stops become exceptions, so that one process can take
// many inputs, and the whole program state is reset between inputs.
#pragma once
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "driver/dialect.h"
#include "driver/run_state.h"
#include "interp/interp.h"
#include "lexer/scanner.h"
#include "model/arena.h"
#include "model/tree.h"
#include "parser/engine.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/stack.h"

struct FuzzStop {
  int status;
};

[[noreturn]] inline void ThrowStop(int status) { throw FuzzStop{status}; }

// Each target is one source file including this header once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFailureHandlers();
  FatalExitHook = ThrowStop;
  int devnull = ::open("/dev/null", O_WRONLY);
  ::dup2(devnull, 1);  // the console's output is not looked at
  ::close(devnull);
  return 0;
}

// Runs a walk on the stack the programs would give it. A stop inside it is caught there (it
// may run on a thread of its own) and raised again here.
inline void RunWalk(void (*walk)()) {
  struct Job {
    void (*walk)();
    int status = -1;
  } job{walk};
  RunWithStack(WalkStackBytes(MaxExprDepth),
               [](void* p) {
                 Job* j = static_cast<Job*>(p);
                 try {
                   j->walk();
                 } catch (const FuzzStop& stop) {
                   j->status = stop.status;
                 }
               },
               &job);
  if (job.status >= 0) throw FuzzStop{job.status};
}

// A stream over the bytes, through an anonymous in-memory file.
inline InputStream* StreamOf(const std::uint8_t* data, std::size_t size) {
  int fd = ::memfd_create("fuzz-input", 0);
  if (fd < 0) __builtin_trap();
  std::size_t done = 0;
  while (done < size) {
    ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) __builtin_trap();
    done += static_cast<std::size_t>(w);
  }
  ::lseek(fd, 0, SEEK_SET);
  return new InputStream(fd);
}

// Program-start state for a new input in the dialect.
inline void BeginInput(const Dialect& dialect) {
  BeginRun(dialect);
}

inline void EndStream(InputStream*& s) {
  if (s == nullptr) return;
  if (s->fd() >= 0) s->Close();
  delete s;
  s = nullptr;
}
