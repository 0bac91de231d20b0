// Source bytes in: the whole reading phase of both dialects, then the dump of the tree that
// was built. Any outcome (accepted, rejected, a scanner limit) but a crash is fine.
#include "dump/dump.h"
#include "harness.h"
#include "platform/stack.h"

namespace {
void DumpJob(void*) { DumpProgram(ProgramRoot, "/dev/null"); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const Dialect* d : {&kFullDialect, &kLiteDialect}) {
    BeginInput(*d);
    InputStream* source = StreamOf(data, size);
    SourceFile = source;
    try {
      yyparse();
      RunWithStack((std::size_t{MaxExprDepth} + 4096) * kStackPerLevel, DumpJob, nullptr);
    } catch (const FuzzStop& stop) {
      if (stop.status != 1) __builtin_trap();  // only the scanner's limits may stop a read
    }
    SourceFile = nullptr;
    EndStream(source);
  }
  return 0;
}
