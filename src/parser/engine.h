// The parse engine and the one funnel for every error of the reading phase.
#pragma once
#include <string_view>

#include "parser/tables.h"

extern const ParseTables* ActiveTables;  // the dialect's tables, set by the run driver

// Reads the whole source: 0 when the program was accepted, 1 when the parse failed.
int yyparse();

// "Erro na linha N: message em, ou antes de `text'." or, after a NEWLINE token,
// "Erro na linha N-1: message."
void ReportError(std::string_view message);
void AcceptParse();
void AbortParse();
