// STUB: replaced by the scanner.
#include "lexer/scanner.h"
SemanticValue TokenValue;
String255 yytext;
std::int32_t LineNumber = 0;
InputStream* SourceFile = nullptr;
const KeywordTable* Keywords = nullptr;
bool LookupKeyword(const KeywordTable&, std::string_view, Token&) { return false; }
Token NextToken() { return END_OF_INPUT; }
int ReadChar() { return 0; }
void UnreadChar(int) {}
void ResetScanner() {}
