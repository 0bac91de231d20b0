// A thread is used here only to obtain a large stack: the caller waits for it at once, so
// the program stays strictly sequential.
#include "platform/stack.h"

#include <pthread.h>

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

// What a walk may take from the main thread's stack without a stack of its own.
constexpr std::size_t kInlineBudget = std::size_t{2} << 20;

}  // namespace

void RunWithStack(std::size_t bytes, void (*fn)(void*), void* arg) {
  if (bytes <= kInlineBudget) {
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
