// The fatal stops. None of them allocates, so they also serve an exhausted heap.
#include "platform/fatal.h"

#include <csignal>
#include <cstdlib>
#include <new>
#include <unistd.h>

#include "platform/console.h"
#include "platform/decimal.h"
#include "platform/events.h"
#include "platform/fdio.h"
#include "platform/files.h"

namespace {

void RawWrite(std::string_view s) {
  ConsoleCountWrittenAside(s.size());
  WriteFully(1, s.data(), s.size());
}

void HeapExhausted() { FatalRuntime(reHeapOverflow); }

[[noreturn]] void EndProcess(int status) {
  OutputFile::RemovePartial();  // a stop in the middle of the dump leaves the earlier file
  events::Finish(status);
  if (FatalExitHook != nullptr) FatalExitHook(status);
  std::_Exit(status);
}

}  // namespace

void (*FatalExitHook)(int status) = nullptr;
std::uint64_t (*ScannerLimitLine)() = nullptr;

void FatalRuntime(int number) {
  ConsoleFlushQuietly();
  events::RuntimeError(number);
  char text[64] = "Runtime error ";
  std::size_t n = 14;
  n += WriteDecimal(text + n, static_cast<unsigned>(number));
  for (char c : std::string_view(" at 0x00000000\n")) text[n++] = c;
  RawWrite(std::string_view(text, n));
  EndProcess(number);
}

void FatalLex(MessageId message) {
  ConsoleFlushQuietly();
  events::ScannerLimit(message, ScannerLimitLine != nullptr ? ScannerLimitLine() : 0);
  RawWrite("LexLib: ");
  RawWrite(MessageText(message));
  RawWrite("\n");
  EndProcess(esScannerLimit);
}

void FatalInternal(MessageId message) {
  ConsoleFlushQuietly();
  events::InternalError(message);
  bool terminal = ConsoleIsTerminal();
  if (terminal) RawWrite("\x1b[2J\x1b[H\x1b[31m");  // clear the screen, red text
  RawWrite(MessageText(message));
  RawWrite("\n");
  String255 line;
  ConsoleTryReadLine(line);  // the user presses Enter; the end of input also goes on
  if (terminal) RawWrite("\x1b[0m");
  EndProcess(esInternal);
}

void InstallFailureHandlers() {
  std::set_new_handler(HeapExhausted);
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe becomes a write fault, not a signal
  std::signal(SIGXFSZ, SIG_IGN);  // so does a file grown past the size limit
}
