// Whole-program figures: runs the real algexec on generated programs and reports wall time
// and peak memory (of the child process) for loops, console output, reading a large source
// and dumping a large tree.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "child_run.h"

#ifndef ALGEXEC_PATH
#define ALGEXEC_PATH "algexec"
#endif

namespace {

// Runs algexec in the scratch folder with `typed` on standard input; best of `reps`.
void Measure(const char* what, const std::string& typed, int reps = 3) {
  bench::WriteScratchFile("typed", typed);
  const bench::ChildRun r = bench::TimeChild(ALGEXEC_PATH, nullptr, "typed", reps);
  std::printf("%-44s %8.3f s  peak %7ld KB  exit %d\n", what, r.best_seconds, r.peak_kb, r.status);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/algbench-XXXXXX";
  bench::scratch_dir = mkdtemp(tmpl);

  bench::WriteScratchFile("loop.alg",
            "ALGORITMO\nDECLARE\nI, S NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 10000000\n"
            "S <- S + I * 2\nFIM_PARA\nESCREVA S\nFIM_ALGORITMO.\n");
  Measure("counted loop, 10M passes (S <- S + I * 2)", "loop.alg\n");

  bench::WriteScratchFile("while.alg",
            "ALGORITMO\nDECLARE\nI, S NUMERICO\nFIM_DECLARE\nENQUANTO I < 10000000\n"
            "I <- I + 1\nSE (I - 2 * 3) > 0 ENTAO\nS <- S + 1\nFIM_SE\nFIM_ENQUANTO\n"
            "ESCREVA S\nFIM_ALGORITMO.\n");
  Measure("while loop with a conditional, 10M passes", "while.alg\n");

  bench::WriteScratchFile("write.alg",
            "ALGORITMO\nDECLARE\nI NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 1000000\n"
            "ESCREVA \"linha \", I, \" \", I / 8\nFIM_PARA\nFIM_ALGORITMO.\n");
  Measure("1M written lines", "write.alg\n");

  // About 10 MB of source: many assignments with varied tokens.
  std::string big = "ALGORITMO GRANDE\nDECLARE\nA, B NUMERICO\nT LITERAL\nOK LOGICO\nFIM_DECLARE\n";
  for (int i = 0; big.size() < 10'000'000; ++i) {
    big += "A <- (A + " + std::to_string(i) + ") * 0.5 - B / 3 { comentario }\n";
    big += "T <- \"texto \"\"citado\"\" numero\" + T\n";
    big += "OK <- (A >= B) E NAO OK OU (T <> \"x\")\n";
  }
  big += "FIM_ALGORITMO.\n";
  bench::WriteScratchFile("big.alg", big);
  Measure("read, run and dump a 10 MB source", "big.alg\n", 1);

  // 100,000 declared variables, each used: lookups must not grow with the declarations.
  std::string many = "ALGORITMO\nDECLARE\n";
  for (int i = 0; i < 100000; i += 20) {
    for (int k = i; k < i + 20; ++k) {
      many += k > i ? ", V" : "V";
      many += std::to_string(k);
    }
    many += " NUMERICO\n";
  }
  many += "FIM_DECLARE\n";
  for (int i = 0; i < 100000; ++i)
    many.append("V").append(std::to_string(99999 - i)).append(" <- V").append(std::to_string(i)).append(" + 1\n");
  many += "FIM_ALGORITMO.\n";
  bench::WriteScratchFile("many.alg", many);
  Measure("100,000 variables declared and used", "many.alg\n", 1);

  // A tree of about 1,000,000 nodes through a string literal that spans lines.
  std::string deep = "ALGORITMO\nDECLARE\nT LITERAL\nFIM_DECLARE\nT <- \"a\n\"";
  for (int i = 0; i < 500000; ++i) deep += " + \"b\n\"";
  deep += "\nESCREVA T\nFIM_ALGORITMO.\n";
  bench::WriteScratchFile("deep.alg", deep);
  Measure("1M-node expression: check, evaluate, dump", "deep.alg\n", 1);

  std::string cmd = "rm -rf " + bench::scratch_dir;
  return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
