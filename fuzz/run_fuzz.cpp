// Accepted programs run with fuzzed console input and a bounded number of steps, once by the
// tree walk and twice by the compiled form (as programs run, and with every block compiled at
// its first entry): the bytes up to the first NUL are the source, the rest is what is typed.
// The runs must write the same output, end the same way, leave every variable with the same
// value and write the same dump.
#include <cstring>
#include <string>

#include "../tests/support/twin_run.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const void* nul = std::memchr(data, 0, size);
  std::size_t source_size = nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
  std::size_t typed_start = nul != nullptr ? source_size + 1 : size;
  const std::string source(reinterpret_cast<const char*>(data), source_size);
  const std::string typed(reinterpret_cast<const char*>(data) + typed_start, size - typed_start);
  FatalExitHook = ThrowTwinStop;
  for (const Dialect* d : {&kFullDialect, &kLiteDialect}) {
    const TwinRecord walk = TwinRun(source, typed, *d, TwinMode::Walk, 20000);
    // Scanner limits (1), end of typed input (100), division by zero (200), overflow (205)
    // and the step budget are the ways a fuzzed run may end early.
    const int s = walk.status;
    if (s != esNormal && s != esScannerLimit && s != reReadFault && s != reDivisionByZero &&
        s != reFloatOverflow && s != esStepBudget)
      __builtin_trap();
    if (!walk.accepted) continue;
    const TwinRecord fast = TwinRun(source, typed, *d, TwinMode::Prepared, 20000);
    if (!fast.accepted || !fast.prepared || fast.status != walk.status || fast.output != walk.output ||
        fast.values != walk.values || fast.dump != walk.dump)
      __builtin_trap();
    // Once more with every block compiled at its first entry, into code of its own.
    TwinRecord waiting;
    {
      const LazyBlocksForTest every(0);
      waiting = TwinRun(source, typed, *d, TwinMode::Prepared, 20000);
    }
    if (!waiting.accepted || !waiting.prepared || waiting.status != walk.status || waiting.output != walk.output ||
        waiting.values != walk.values || waiting.dump != walk.dump)
      __builtin_trap();
  }
  FatalExitHook = ThrowStop;
  return 0;
}
