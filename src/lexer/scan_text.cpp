// ScanText: the run's scanner over a text in memory, with the scanner's log on (lex::ScanLog)
// for the positions, and the run's own scanner state saved around it.
#include "lexer/scan_text.h"

#include <algorithm>
#include <cstring>

#include "lexer/input.h"
#include "lexer/scanner.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace {

// Everything the scanner keeps between two tokens of a run.
struct SavedScanner {
  SavedScanner()
      : text(yytext), value(TokenValue), line(LineNumber), source(SourceFile), keywords(Keywords),
        top(lex::PushBackTop), length(lex::LineLength), limit_line(ScannerLimitLine), log(lex::Log) {
    std::memcpy(stack, lex::PushBack, sizeof stack);
  }
  ~SavedScanner() {
    yytext = text;
    TokenValue = value;
    LineNumber = line;
    SourceFile = source;
    Keywords = keywords;
    lex::PushBackTop = top;
    lex::LineLength = length;
    ScannerLimitLine = limit_line;
    lex::Log = log;
    std::memcpy(lex::PushBack, stack, sizeof stack);
  }
  SavedScanner(const SavedScanner&) = delete;
  SavedScanner& operator=(const SavedScanner&) = delete;

  String255 text;
  SemanticValue value;
  LineCount line;
  InputStream* source;
  const KeywordTable* keywords;
  int top, length;
  std::uint64_t (*limit_line)();
  lex::ScanLog* log;
  unsigned char stack[lex::kPushBackSize];
};

// The line and column of a position among the characters read.
void Place(const lex::ScanLog& log, std::uint64_t at, std::uint64_t& line, std::uint64_t& column) {
  const auto& starts = log.LineStarts;
  const auto after = std::upper_bound(starts.begin(), starts.end(), at);
  if (after == starts.begin()) {
    line = 1;
    column = at + 1;
    return;
  }
  line = static_cast<std::uint64_t>(after - starts.begin());
  column = at - *(after - 1) + 1;
}

}  // namespace

ScannedText ScanText(std::string_view text, const KeywordTable& keywords) {
  const SavedScanner saved;
  lex::ScanLog log;
  lex::ResetInput();
  lex::Log = &log;
  Keywords = &keywords;
  SourceFile = new InputStream(text);
  ScannedText out;
  for (;;) {
    ScannedToken t;
    t.Code = NextToken();
    t.Text = std::string(yytext.view());
    t.LineNumber = LineNumber;
    std::uint64_t at = 0;
    if (log.Limit) {
      t.Code = log.LimitToken;
      at = log.LimitAt;
    } else if (t.Code == NEWLINE) {
      at = log.LineBreakAt;
    } else if (t.Code == END_OF_INPUT) {
      at = log.EndAt;
      if (at >= log.Chars) {  // past the last line
        t.Line = log.LineStarts.size() + 1;
        t.Column = 1;
        out.Tokens.push_back(std::move(t));
        break;
      }
    } else {
      at = lex::ReadPosition(lex::PushBackTop) - yytext.len;
    }
    Place(log, at, t.Line, t.Column);
    out.Tokens.push_back(std::move(t));
    if (log.Limit || out.Tokens.back().Code == END_OF_INPUT) break;
  }
  out.Limit = log.Limit;
  out.LimitMessage = std::string(log.LimitMessage);
  out.CommentOpen = log.CommentOpen;
  if (log.CommentOpen) Place(log, log.CommentAt, out.CommentLine, out.CommentColumn);
  CloseSourceFile(SourceFile);
  return out;
}
