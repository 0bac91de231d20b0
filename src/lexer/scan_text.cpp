// ScanText: the run's scanner over a text in memory, quiet about an open comment.
#include "lexer/scan_text.h"

#include "lexer/input.h"
#include "lexer/scanner.h"
#include "platform/files.h"

namespace {

// The text with each line cut to 254 characters; the line ends stay as they were.
std::string CutLines(std::string_view text) {
  constexpr std::size_t kKeep = lex::kLineMax - 1;
  std::string out;
  out.reserve(text.size());
  std::size_t length = 0;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      length = 0;
    } else if (length++ >= kKeep) {
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

ScannedText ScanText(std::string_view text, const KeywordTable& keywords) {
  const std::string cut = CutLines(text);
  ResetScanner();
  const KeywordTable* const earlier = Keywords;
  Keywords = &keywords;
  lex::Quiet = true;
  SourceFile = new InputStream(std::string_view(cut));
  ScannedText out;
  for (;;) {
    ScannedToken t;
    t.Code = NextToken();
    t.Text = std::string(yytext.view());
    t.Line = LineNumber;
    t.Column = t.Code == NEWLINE || t.Code == END_OF_INPUT ? 0 : lex::TokenColumn(yytext.len);
    out.Tokens.push_back(std::move(t));
    if (out.Tokens.back().Code == END_OF_INPUT) break;
  }
  out.CommentOpen = lex::CommentOpen;
  CloseSourceFile(SourceFile);
  lex::Quiet = false;
  Keywords = earlier;
  ResetScanner();
  return out;
}
