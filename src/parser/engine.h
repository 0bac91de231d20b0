// The parse engine and the one funnel for every error of the reading phase.
#pragma once
#include "parser/tables.h"
#include "platform/messages.h"

extern const ParseTables* ActiveTables;  // the dialect's tables, set by the run driver

// Reads the whole source: 0 when the program was accepted, 1 when the parse failed.
int yyparse();

// "Erro na linha N: text em, ou antes de `token'." or, after a NEWLINE token,
// "Erro na linha N-1: text.", the text being the message's.
void ReportError(MessageId message);
void AcceptParse();
void AbortParse();
