// Source bytes in: the whole reading phase of both dialects, then the dump of the tree that
// was built. Any outcome (accepted, rejected, a scanner limit) but a crash is fine.
#include "dump/dump.h"
#include "harness.h"

namespace {
// A plain file in the working folder: a device is no place for a dump.
void DumpWalk() { DumpProgram(ProgramRoot, "fuzz_read.dmp"); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const Dialect* d : {&kFullDialect, &kLiteDialect}) {
    BeginInput(*d);
    SourceFile = StreamOf(data, size);  // the scanner closes and frees it at the end
    try {
      yyparse();
      RunWalk(DumpWalk);
    } catch (const FuzzStop& stop) {
      if (stop.status != 1) __builtin_trap();  // only the scanner's limits may stop a read
    }
    CloseSourceFile(SourceFile);
  }
  return 0;
}
