// What `alg` costs on top of the interpreter: the same programs run by algexec alone and
// through alg on pipes in a UTF-8 locale (output converted as it passes, typed lines converted
// on their way in). Wall time, and the peak memory of the largest process of the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ALGEXEC_PATH
#define ALGEXEC_PATH "algexec"
#endif
#ifndef ALG_PATH
#define ALG_PATH "alg"
#endif

namespace {

std::string dir;

void WriteFile(const std::string& name, const std::string& text) {
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Runs `program` in the scratch folder with the file `typed` on standard input; best of three.
void Measure(const char* what, const char* program, const char* arg, const char* typed) {
  double best = 1e30;
  long rss = 0;
  int status = 0;
  for (int r = 0; r < 3; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(99);
      setenv("LC_ALL", "C.UTF-8", 1);
      int in = open(typed, O_RDONLY);
      int out = open("/dev/null", O_WRONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      execl(program, program, arg, static_cast<char*>(nullptr));
      _exit(98);
    }
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
    rss = ru.ru_maxrss;
  }
  std::printf("%-52s %8.3f s  peak %7ld KB  exit %d\n", what, best, rss, WEXITSTATUS(status));
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/algbench-XXXXXX";
  dir = mkdtemp(tmpl);

  WriteFile("write.alg",
            "ALGORITMO\nDECLARE\nI NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 1000000\n"
            "ESCREVA \"l\xA1nha \", I, \" a\xC6o \", I / 8\nFIM_PARA\nFIM_ALGORITMO.\n");
  WriteFile("write.in", "write.alg\n");
  WriteFile("none.in", "");
  Measure("1M accented lines written: algexec alone", ALGEXEC_PATH, nullptr, "write.in");
  Measure("1M accented lines written: through alg", ALG_PATH, "write.alg", "none.in");

  WriteFile("read.alg",
            "ALGORITMO\nDECLARE\nI NUMERICO\nT LITERAL\nFIM_DECLARE\nPARA I DE 1 ATE 200000\n"
            "LEIA T\nFIM_PARA\nESCREVA T\nFIM_ALGORITMO.\n");
  std::string typed, typedUtf8;
  for (int i = 0; i < 200000; ++i) {
    typed += "Jo\xC6o da Concei\x87\xC6o\n";
    typedUtf8 += "João da Conceição\n";
  }
  WriteFile("read.in", "read.alg\n" + typed);
  WriteFile("read-utf8.in", typedUtf8);
  Measure("200,000 typed lines read: algexec alone", ALGEXEC_PATH, nullptr, "read.in");
  Measure("200,000 typed lines read: through alg", ALG_PATH, "read.alg", "read-utf8.in");

  std::system(("rm -rf '" + dir + "'").c_str());
}
