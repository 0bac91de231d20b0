// What `alg` costs on top of the interpreter: the same programs run by algexec alone and
// through alg on pipes in a UTF-8 locale (output converted as it passes, typed lines converted
// on their way in). Wall time, and the peak memory of the largest process of the run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "child_run.h"

#ifndef ALGEXEC_PATH
#define ALGEXEC_PATH "algexec"
#endif
#ifndef ALG_PATH
#define ALG_PATH "alg"
#endif

namespace {

// Runs `program` in the scratch folder with the file `typed` on standard input; best of three.
void Measure(const char* what, const char* program, const char* arg, const char* typed) {
  const bench::ChildRun r = bench::TimeChild(program, arg, typed, 3, {.utf8_locale = true, .mute_stderr = true});
  std::printf("%-52s %8.3f s  peak %7ld KB  exit %d\n", what, r.best_seconds, r.peak_kb, r.status);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/algbench-XXXXXX";
  bench::scratch_dir = mkdtemp(tmpl);

  bench::WriteScratchFile("write.alg",
            "ALGORITMO\nDECLARE\nI NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 1000000\n"
            "ESCREVA \"l\xA1nha \", I, \" a\xC6o \", I / 8\nFIM_PARA\nFIM_ALGORITMO.\n");
  bench::WriteScratchFile("write.in", "write.alg\n");
  bench::WriteScratchFile("none.in", "");
  Measure("1M accented lines written: algexec alone", ALGEXEC_PATH, nullptr, "write.in");
  Measure("1M accented lines written: through alg", ALG_PATH, "write.alg", "none.in");

  bench::WriteScratchFile("read.alg",
            "ALGORITMO\nDECLARE\nI NUMERICO\nT LITERAL\nFIM_DECLARE\nPARA I DE 1 ATE 200000\n"
            "LEIA T\nFIM_PARA\nESCREVA T\nFIM_ALGORITMO.\n");
  std::string typed, typedUtf8;
  for (int i = 0; i < 200000; ++i) {
    typed += "Jo\xC6o da Concei\x87\xC6o\n";
    typedUtf8 += "João da Conceição\n";
  }
  bench::WriteScratchFile("read.in", "read.alg\n" + typed);
  bench::WriteScratchFile("read-utf8.in", typedUtf8);
  Measure("200,000 typed lines read: algexec alone", ALGEXEC_PATH, nullptr, "read.in");
  Measure("200,000 typed lines read: through alg", ALG_PATH, "read.alg", "read-utf8.in");

  std::system(("rm -rf '" + bench::scratch_dir + "'").c_str());
}
