// Source bytes in: the whole reading phase of both dialects, then the dump of the tree that
// was built. Any outcome (accepted, rejected, a scanner limit) but a crash is fine.
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dump/dump.h"
#include "harness.h"

namespace {
// A plain file (a device is no place for a dump), in memory where the machine has a tmpfs
// there: a file on disk costs more than the rest of a run.
std::string DumpPath() {
  struct stat st;
  std::string dir = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm/" : "";
  return dir + "alg_fuzz_read." + std::to_string(::getpid()) + ".dmp";
}
// Removed after each dump: nothing is left when the target ends.
void DumpWalk() {
  static const std::string path = DumpPath();
  DumpProgram(ProgramRoot, path);
  ::unlink(path.c_str());
}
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
