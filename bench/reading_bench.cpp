// Source reading and dump writing, in-process: generated sources of 1, 10 and 100 MB
// (declarations, assignments, nested conditionals, loops) are scanned, parsed and checked,
// and the MB/s of each is printed, best of three; then the tree of the 10 MB source is
// dumped and the MB/s of dump text is printed. bench/compare.py generates the same sources.
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/dialect.h"
#include "driver/run_state.h"
#include "dump/dump.h"
#include "lexer/scanner.h"
#include "model/arena.h"
#include "model/tree.h"
#include "parser/engine.h"
#include "platform/files.h"
#include "platform/stack.h"

namespace {

std::string Generate(std::size_t size) {
  std::string s = "ALGORITMO GERADO\nDECLARE\n";
  for (int i = 0; i < 2000; i += 10) {
    for (int k = i; k < i + 10; ++k) s += (k > i ? ", V" : "V") + std::to_string(k);
    s += " NUMERICO\n";
  }
  s += "T, U LITERAL\nOK LOGICO\nFIM_DECLARE\nSE OK ENTAO\n";
  for (long i = 0; s.size() < size; ++i) {
    const std::string a = std::to_string(i % 2000), b = std::to_string((i * 7 + 3) % 2000),
                      c = std::to_string((i * 13 + 5) % 2000);
    s += "V" + a + " <- (V" + b + " + " + std::to_string(i) + ") * 0.5 - V" + c + " / 3 { comentario }\n";
    s += "SE (V" + a + " > V" + b + ") E NAO OK ENTAO\nT <- \"texto \"\"citado\"\" \" + U\n";
    s += "SENAO\nPARA V" + c + " DE 1 ATE 10\nOK <- (V" + c + " >= V" + a + ") OU (T <> \"x\")\nFIM_PARA\nFIM_SE\n";
    s += "ENQUANTO V" + b + " < 0\nV" + b + " <- V" + b + " + 1\nFIM_ENQUANTO\n";
  }
  s += "FIM_SE\nFIM_ALGORITMO.\n";
  return s;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Parses the file once from a fresh state; returns the seconds taken.
double Parse(const std::string& path) {
  BeginRun(kFullDialect);
  auto t0 = std::chrono::steady_clock::now();
  SourceFile = OpenSourceFile(path);
  int result = yyparse();
  CloseSourceFile(SourceFile);
  double s = Seconds(t0);
  if (result != 0) std::fprintf(stderr, "the generated source was rejected\n");
  return s;
}

}  // namespace

int main() {
  const std::string path = "/tmp/algreading-" + std::to_string(::getpid()) + ".alg";
  const std::string dump_path = "/tmp/algreading-" + std::to_string(::getpid()) + ".dmp";
  for (std::size_t mb : {1, 10, 100}) {
    const std::string src = Generate(mb * 1000000);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(src.data(), 1, src.size(), f);
    std::fclose(f);
    double best = 1e30;
    for (int r = 0; r < 3; ++r) {
      double s = Parse(path);
      if (s < best) best = s;
    }
    std::printf("reading a %3zu MB source (scan, parse, check): %7.1f MB/s\n", mb,
                static_cast<double>(src.size()) / 1e6 / best);
    if (mb == 10) {
      Parse(path);
      auto t0 = std::chrono::steady_clock::now();
      RunWithStack(WalkStackBytes(MaxExprDepth), [](void* p) {
        DumpProgram(ProgramRoot, *static_cast<const std::string*>(p));
      }, const_cast<std::string*>(&dump_path));
      double s = Seconds(t0);
      struct stat st {};
      ::stat(dump_path.c_str(), &st);
      std::printf("writing the dump of the 10 MB source: %7.1f MB/s (%.0f MB of dump text)\n",
                  static_cast<double>(st.st_size) / 1e6 / s, static_cast<double>(st.st_size) / 1e6);
      ::unlink(dump_path.c_str());
    }
  }
  ::unlink(path.c_str());
  return 0;
}
