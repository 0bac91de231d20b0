// ScanText: the run's scanner over a text in memory, quiet about an open comment and a limit.
#include "lexer/scan_text.h"

#include "lexer/input.h"
#include "lexer/scanner.h"
#include "platform/files.h"

ScannedText ScanText(std::string_view text, const KeywordTable& keywords) {
  ResetScanner();
  const KeywordTable* const earlier = Keywords;
  Keywords = &keywords;
  lex::Quiet = true;
  SourceFile = new InputStream(text);
  ScannedText out;
  for (;;) {
    ScannedToken t;
    try {
      t.Code = NextToken();
    } catch (const lex::ScanLimit&) {
      out.Limit = true;
      t.Code = END_OF_INPUT;
      yytext.clear();
    }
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
