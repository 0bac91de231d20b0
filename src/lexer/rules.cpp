// The scanner's rule actions: identifiers and reserved words, string and number literals,
// comments and the run of blank lines after a line break.
#include "lexer/rules.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lexer/input.h"
#include "lexer/scanner.h"
#include "platform/console.h"
#include "platform/decimal.h"
#include "platform/events.h"
#include "platform/messages.h"

namespace lex {
namespace {

// A literal's digits (with a point maybe) to the nearest double. strtod is
// correctly rounded in every C library the programs are built with, and the programs never
// change the locale, so the point is always the decimal separator.
double LiteralValue(const char* s, std::size_t n) {
  char text[sizeof yytext.data + 1];
  std::memcpy(text, s, n);
  text[n] = '\0';
  return std::strtod(text, nullptr);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

Token ClassifyIdentifier() {
  String255& word = TokenValue.StrVal;
  const std::size_t n = yytext.len;
  bool letters = true;  // only letters and underscores: it may be a reserved word
  for (std::size_t i = 0; i < n; ++i) {
    char c = yytext.data[i];
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
    letters = letters && ((c >= 'A' && c <= 'Z') || c == '_');
    word.data[i] = c;
  }
  word.len = yytext.len;
  Token code = IDENT;
  if (letters && Keywords != nullptr && LookupKeyword(*Keywords, word.view(), code)) return code;
  return IDENT;
}

void UnquoteString() {
  // The content lies between the opening and the closing double quote.
  const char* s = yytext.data + 1;
  const std::size_t n = yytext.len - 2u;
  char* out = TokenValue.StrVal.data;
  std::size_t len = 0;
  std::size_t i = 0;
  while (i < n) {
    char c = s[i];
    if (i + 1 == n) {  // the last character never starts a pair
      out[len++] = c;
      break;
    }
    char d = s[i + 1];
    if (c == '"' && d == '"') {
      out[len++] = '"';
      i += 2;
    } else if (c != '\\') {
      out[len++] = c;
      i += 1;
    } else if (d == '\\') {
      out[len++] = '\\';
      i += 2;
    } else if (d == 'b') {
      out[len++] = '\b';
      i += 2;
    } else if (d == 'n') {  // line feed, then carriage return
      out[len++] = '\n';
      out[len++] = '\r';
      i += 2;
    } else if (d == 'r') {
      out[len++] = '\r';
      i += 2;
    } else if (d == 'x') {
      // Two hexadecimal digits; at the end of the content, one digit or none.
      std::size_t left = n - (i + 2);
      int value = 0;
      if (left >= 2) {
        value = 16 * HexValue(s[i + 2]) + HexValue(s[i + 3]);
        i += 4;
      } else if (left == 1) {
        value = HexValue(s[i + 2]);
        i += 3;
      } else {
        i += 2;
      }
      out[len++] = static_cast<char>(value);
    } else {  // any other pair stays; the walk goes on at the character after the backslash
      out[len++] = c;
      i += 1;
    }
  }
  TokenValue.StrVal.len = static_cast<std::uint8_t>(len);
}

void ConvertInteger() {
  const char* s = yytext.data;
  const std::size_t n = yytext.len;
  // Saturate at 2^31 while accumulating, so that no digit string can overflow.
  constexpr std::int64_t kCap = std::int64_t{INT32_MAX} + 1;
  std::int64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > kCap) value = kCap;
  }
  TokenValue.IntVal = value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
  // 254 digits stay far below the double range.
  TokenValue.RealVal = LiteralValue(s, n);
}

void ConvertReal() { TokenValue.RealVal = LiteralValue(yytext.data, yytext.len); }

void SkipComment(std::size_t opener) {
  const std::uint64_t opened = Log != nullptr ? ReadPosition(PushBackTop) - opener : 0;
  for (;;) {
    int c = ReadChar();
    if (c == '}') return;
    if (c == '*') {
      int d = ReadChar();
      if (d == ')') return;
      UnreadChar(d);  // examined again: "**)" closes too
    } else if (c == 0) {
      // The source ended inside the comment. The NUL goes back, so the next match ends the
      // token stream there, also for a NUL byte inside a line.
      UnreadChar(0);
      if (Log != nullptr) {  // a scan outside a run reports nothing: it notes where the comment began
        Log->CommentOpen = true;
        Log->CommentAt = opened;
        return;
      }
      // The report line is the message, a space and the line number.
      constexpr std::string_view message = MessageText(msgComentarioNaoTerminado);
      char text[message.size() + 1 + kDecimalMax];
      std::memcpy(text, message.data(), message.size());
      text[message.size()] = ' ';
      const std::size_t n = message.size() + 1 + WriteDecimal(text + message.size() + 1, LineNumber);
      const std::uint64_t at = ConsoleBytesWritten();
      ConsoleWrite(std::string_view(text, n));
      ConsoleWriteChar('\n');
      // The event's message is the report line as written, without its line end.
      events::ReadingError(msgComentarioNaoTerminado, std::string_view(text, n), LineNumber, 0, false, {}, at);
      return;
    }
  }
}

bool LineBreakRun() {
  if (Log != nullptr) [[unlikely]] Log->LineBreakAt = ReadPosition(PushBackTop) - 1;
  int c = ReadChar();
  while (c == ' ' || c == '\t' || c == '\n') c = ReadChar();
  if (c == '{') {
    SkipComment(1);
    return false;
  }
  if (c == '(') {
    int d = ReadChar();
    if (d == '*') {
      SkipComment(2);
      return false;
    }
    UnreadChar(d);
  }
  UnreadChar(c);
  return true;
}

}  // namespace lex
