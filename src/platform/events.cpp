// The event channel's writer: a fixed buffer of JSON text, code page 850 converted to UTF-8.
#include "platform/events.h"

#include <cstdlib>
#include <fcntl.h>

#include "platform/console.h"
#include "platform/cp850_table.h"
#include "platform/decimal.h"
#include "platform/exit_status.h"
#include "platform/fdio.h"

namespace events {

namespace {

// Where the lines are collected until they are written (Channel.Used of them so far).
char Buffer[1 << 16];

void Put(const char* p, std::size_t n) {
  ChannelState& c = Channel;
  while (n > 0) {
    if (c.Used == sizeof Buffer) Flush();
    std::size_t room = sizeof Buffer - c.Used;
    std::size_t k = n < room ? n : room;
    for (std::size_t i = 0; i < k; ++i) Buffer[c.Used + i] = p[i];
    c.Used += k;
    p += k;
    n -= k;
  }
}
void Put(std::string_view s) { Put(s.data(), s.size()); }
void Put(char c) { Put(&c, 1); }

// A whole number of the environment: decimal digits only, at most 18 of them.
bool WholeNumber(const char* text, std::int64_t& value) {
  if (text == nullptr || *text == '\0') return false;
  value = 0;
  int digits = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || ++digits > 18) return false;
    value = value * 10 + (*p - '0');
  }
  return true;
}

}  // namespace

void Open(std::string_view program) {
  std::int64_t fd = 0;
  if (!WholeNumber(std::getenv("ALGEXEC_EVENTOS"), fd) || fd < 3 || fd > 1 << 20) return;
  const int flags = ::fcntl(static_cast<int>(fd), F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return;
  Channel.Fd = static_cast<int>(fd);
  Channel.On = true;
  std::int64_t steps = 0;
  if (WholeNumber(std::getenv("ALGEXEC_PASSOS"), steps)) Channel.StepsLeft = steps;
  Begin("inicio");
  Member("versao", kVersion);
  Member("programa", program);
  End();
}

void Flush() {
  ChannelState& c = Channel;
  if (c.Used == 0) return;
  std::size_t n = c.Used;
  c.Used = 0;
  if (c.Fd >= 0 && !WriteFully(c.Fd, Buffer, n)) {
    c.Fd = -1;  // the reader is gone: the run goes on without the channel
    c.On = false;
    c.Capturing = nullptr;
  }
}

void Begin(std::string_view event) {
  Put("{\"evento\":\"");
  Put(event);
  Put('"');
}

void Key(std::string_view key) {
  Put(",\"");
  Put(key);
  Put("\":");
}

void Text(std::string_view cp850) {
  static constexpr char kHex[] = "0123456789abcdef";
  Put('"');
  for (char c : cp850) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      Put('\\');
      Put(c);
    } else if (b < 0x20 || b == 0x7f) {
      const char esc[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
      Put(esc, 6);
    } else if (b < 0x80) {
      Put(c);
    } else {
      const char32_t u = cp850::kUpperHalf[b - 0x80];
      char utf8[3];
      if (u < 0x800) {
        utf8[0] = static_cast<char>(0xC0 | (u >> 6));
        utf8[1] = static_cast<char>(0x80 | (u & 0x3F));
        Put(utf8, 2);
      } else {
        utf8[0] = static_cast<char>(0xE0 | (u >> 12));
        utf8[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        utf8[2] = static_cast<char>(0x80 | (u & 0x3F));
        Put(utf8, 3);
      }
    }
  }
  Put('"');
}

void Number(std::int64_t value) {
  char digits[kDecimalMax + 1];
  std::size_t n = 0;
  if (value < 0) digits[n++] = '-';
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  n += WriteDecimal(digits + n, magnitude);
  Put(digits, n);
}

void Bool(bool value) { Put(value ? "true" : "false"); }
void Raw(std::string_view json) { Put(json); }
void End() { Put("}\n"); }

void Member(std::string_view key, std::string_view cp850) {
  Key(key);
  Text(cp850);
}

void Member(std::string_view key, std::int64_t value) {
  Key(key);
  Number(value);
}

void CapturedWrite(std::string_view text) { Channel.Capturing->Written.append(text); }
void CapturedRead(std::string_view line) { Channel.Capturing->LinesRead.emplace_back(line); }

void Output() { Member("saida", static_cast<std::int64_t>(ConsoleBytesWritten())); }

void Phase(std::string_view phase, std::string_view file) {
  if (!Channel.On) return;
  Begin("fase");
  Member("fase", phase);
  if (phase == "leitura") Member("arquivo", file);
  Output();
  End();
  Flush();
}

void ReadingError(MessageId message, std::string_view text, std::uint64_t line, std::uint64_t column,
                  bool has_token, std::string_view token, std::uint64_t at) {
  if (!Channel.On) return;
  Begin("erro_leitura");
  Member("codigo", MessageCode(message));
  Member("mensagem", text);
  Member("linha", static_cast<std::int64_t>(line));
  if (column > 0) Member("coluna", static_cast<std::int64_t>(column));
  if (has_token) Member("token", token);
  Member("saida", static_cast<std::int64_t>(at));
  End();
}

void RuntimeError(int number) {
  if (!Channel.On) return;
  Channel.Capturing = nullptr;
  // The command's text is built in the heap: for the heap's own report it is left out, and
  // a report that comes while one is being written (an allocation of it failed) ends the
  // broken line, which readers skip, and is written without it.
  static bool writing = false;
  const bool again = writing;
  if (again) Put('\n');
  writing = true;
  Begin("erro_execucao");
  Member("numero", number);
  char digits[kDecimalMax];
  Member("codigo", std::string_view(digits, WriteDecimal(digits, static_cast<std::uint64_t>(number))));
  Output();
  if (Channel.RuntimeContext != nullptr && number != reHeapOverflow && !again) Channel.RuntimeContext();
  End();
  Flush();
  writing = false;
}

void ScannerLimit(MessageId message, std::uint64_t line) {
  if (!Channel.On) return;
  Begin("erro_limite");
  Member("codigo", MessageCode(message));
  Member("mensagem", MessageText(message));
  Member("linha", static_cast<std::int64_t>(line));
  End();
  Flush();
}

void InternalError(MessageId message) {
  if (!Channel.On) return;
  Begin("erro_interno");
  Member("codigo", MessageCode(message));
  Member("mensagem", MessageText(message));
  End();
  Flush();
}

void Finish(int status) {
  if (!Channel.On) return;
  Channel.Capturing = nullptr;
  Begin("fim");
  Member("status", status);
  Output();
  if (Channel.StepsLeft >= 0) Member("passos", static_cast<std::int64_t>(Channel.StepsTaken));
  End();
  Flush();
  Channel.On = false;  // nothing after the last line
}

}  // namespace events
