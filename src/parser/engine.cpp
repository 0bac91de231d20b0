// STUB: replaced by the parse engine.
#include "parser/engine.h"
const ParseTables* ActiveTables = nullptr;
int yyparse() { return 1; }
void ReportError(std::string_view) {}
void AcceptParse() {}
void AbortParse() {}
