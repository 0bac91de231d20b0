// A thread is used here only to obtain a large stack: the caller waits for it at once, so
// the program stays strictly sequential.
#include "platform/stack.h"

#include <pthread.h>
#include <sys/resource.h>

#include "platform/fatal.h"

namespace {

struct Job {
  void (*fn)(void*);
  void* arg;
};

void* Trampoline(void* p) {
  Job* job = static_cast<Job*>(p);
  job->fn(job->arg);
  return nullptr;
}

// What a walk may take from the main thread's stack without a stack of its own: half of
// that stack's limit, and no more than 4 MB.
std::size_t InlineBudget() {
  constexpr std::size_t kMost = std::size_t{4} << 20;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMost;
  std::size_t half = static_cast<std::size_t>(limit.rlim_cur) / 2;
  return half < kMost ? half : kMost;
}

}  // namespace

void RunWithStack(std::size_t bytes, void (*fn)(void*), void* arg) {
#if defined(__EMSCRIPTEN__)
  // The browser build has no threads; its one stack is made large when the module is linked.
  (void)bytes;
  fn(arg);
  return;
#endif
  if (bytes <= InlineBudget()) {
    fn(arg);
    return;
  }
  bytes += std::size_t{1} << 20;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (pthread_attr_setstacksize(&attr, bytes) != 0) FatalRuntime(reHeapOverflow);
  Job job{fn, arg};
  pthread_t thread;
  if (pthread_create(&thread, &attr, Trampoline, &job) != 0) FatalRuntime(reHeapOverflow);
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
}
