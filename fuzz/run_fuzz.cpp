// Accepted programs run with fuzzed console input and a bounded number of steps: the bytes
// up to the first NUL are the source, the rest is what is typed.
#include <cstring>

#include "dump/dump.h"
#include "harness.h"

namespace {
void RunWalkJob() { RunProgram(ProgramRoot); }
void DumpWalk() { DumpProgram(ProgramRoot, "/dev/null"); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const void* nul = std::memchr(data, 0, size);
  std::size_t sourceSize = nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
  std::size_t typedStart = nul != nullptr ? sourceSize + 1 : size;
  for (const Dialect* d : {&kFullDialect, &kLiteDialect}) {
    BeginInput(*d);
    InputStream* typed = StreamOf(data + typedStart, size - typedStart);
    SourceFile = StreamOf(data, sourceSize);  // the scanner closes and frees it at the end
    SetStdinStream(typed);
    try {
      if (yyparse() == 0) {
        StepBudget = 20000;
        RunWalk(RunWalkJob);
      }
      RunWalk(DumpWalk);
    } catch (const FuzzStop& stop) {
      // Scanner limits (1), end of typed input (100), division by zero (200), overflow (205)
      // and the step budget are the ways a fuzzed run may end early.
      if (stop.status != 1 && stop.status != 100 && stop.status != 200 && stop.status != 205 &&
          stop.status != kStepBudgetExhausted)
        __builtin_trap();
    }
    CloseSourceFile(SourceFile);
    SetStdinStream(nullptr);
    EndStream(typed);
  }
  return 0;
}
