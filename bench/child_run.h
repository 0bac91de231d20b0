// Timed runs of a whole program in a scratch folder, shared by the whole-program benchmarks:
// wall time (best of several runs) and the child's peak memory.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// The scratch folder every run works in; set once by the benchmark's main.
inline std::string scratch_dir;

inline void WriteScratchFile(const std::string& name, const std::string& text) {
  FILE* f = std::fopen((scratch_dir + "/" + name).c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

struct ChildRun {
  double best_seconds;
  long peak_kb;  // of the last run
  int status;    // exit status of the last run
};

struct ChildSetup {
  bool utf8_locale = false;  // LC_ALL=C.UTF-8 in the child
  bool mute_stderr = false;  // standard error to /dev/null as well
};

// Runs `program` (with `arg` when given) in the scratch folder, the scratch file `typed` on
// standard input and standard output to /dev/null; best of `reps`.
inline ChildRun TimeChild(const char* program, const char* arg, const char* typed, int reps,
                          ChildSetup setup = {}) {
  ChildRun result{1e30, 0, 0};
  for (int r = 0; r < reps; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(scratch_dir.c_str()) != 0) _exit(99);
      if (setup.utf8_locale) setenv("LC_ALL", "C.UTF-8", 1);
      int in = open(typed, O_RDONLY);
      int out = open("/dev/null", O_WRONLY);
      dup2(in, 0);
      dup2(out, 1);
      if (setup.mute_stderr) dup2(out, 2);
      execl(program, program, arg, static_cast<char*>(nullptr));
      _exit(98);
    }
    struct rusage ru;
    int status = 0;
    wait4(pid, &status, 0, &ru);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < result.best_seconds) result.best_seconds = s;
    result.peak_kb = ru.ru_maxrss;
    result.status = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace bench
