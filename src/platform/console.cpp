// Console output is collected in one buffer and written in large blocks; reads flush it.
#include "platform/console.h"

#include <cstring>
#include <unistd.h>

#include "platform/decimal.h"
#include "platform/events.h"
#include "platform/fatal.h"
#include "platform/fdio.h"
#include "platform/files.h"

namespace {

char out_buf[1 << 16];
std::size_t out_len = 0;
std::uint64_t out_flushed = 0;  // bytes handed to standard output before out_buf's

// On a terminal every line is shown as soon as it is complete; into a file or a pipe the
// output goes in large blocks.
bool OutputIsTerminal() {
  static const bool terminal = ::isatty(1) == 1;
  return terminal;
}

bool WriteAll(const char* p, std::size_t n) { return WriteFully(1, p, n); }

}  // namespace

void ConsoleFlush() {
  if (out_len == 0) return;
  std::size_t n = out_len;
  out_len = 0;
  out_flushed += n;
  if (!WriteAll(out_buf, n)) FatalRuntime(reWriteFault);
}

void ConsoleFlushQuietly() {
  std::size_t n = out_len;
  out_len = 0;
  out_flushed += n;
  if (n > 0) WriteAll(out_buf, n);
}

std::uint64_t ConsoleBytesWritten() { return out_flushed + out_len; }
void ConsoleCountWrittenAside(std::size_t n) { out_flushed += n; }
void ConsoleResetCount() { out_flushed = 0 - static_cast<std::uint64_t>(out_len); }

void ConsoleWrite(std::string_view text) {
  if (events::Channel.Capturing != nullptr) [[unlikely]] events::CapturedWrite(text);
  if (text.size() > sizeof out_buf - out_len) {
    ConsoleFlush();
    if (text.size() > sizeof out_buf) {
      out_flushed += text.size();
      if (!WriteAll(text.data(), text.size())) FatalRuntime(reWriteFault);
      return;
    }
  }
  if (text.empty()) return;
  std::memcpy(out_buf + out_len, text.data(), text.size());
  out_len += text.size();
  if (OutputIsTerminal() && text.find('\n') != std::string_view::npos) ConsoleFlush();
}

void ConsoleWriteChar(char c) {
  if (events::Channel.Capturing != nullptr) [[unlikely]] events::CapturedWrite(std::string_view(&c, 1));
  if (out_len == sizeof out_buf) ConsoleFlush();
  out_buf[out_len++] = c;
  if (c == '\n' && OutputIsTerminal()) ConsoleFlush();
}

void ConsoleWriteDecimal(std::uint64_t value) {
  char digits[kDecimalMax];
  ConsoleWrite(std::string_view(digits, WriteDecimal(digits, value)));
}

bool ConsoleTryReadLine(String255& line) {
  ConsoleFlush();
  if (events::Channel.On) events::Flush();  // the reader knows all that happened before the wait
  InputStream& in = StdinStream();
  line.clear();
  int c = in.Get();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    if (c == '\r' && in.Peek() == '\n') {
      in.Get();
      break;
    }
    line.push_back(static_cast<char>(c));  // beyond 255 characters the rest is dropped
    c = in.Get();
  }
  if (events::Channel.Capturing != nullptr) [[unlikely]] events::CapturedRead(line.view());
  return true;
}

void ConsoleReadLine(String255& line) {
  if (!ConsoleTryReadLine(line)) FatalRuntime(reReadFault);
}

bool ConsoleIsTerminal() { return OutputIsTerminal(); }
