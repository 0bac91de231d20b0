// Commands, expressions and values as text, for the event channel: a command rebuilt in the
// language's own notation with the parentheses its grouping needs, and values in the form
// the console writes them. The texts are in code page 850, as the program's own.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "model/tree.h"

// The command as it could be written in the source (its header for SE, the loops and
// ATE_QUE). Long expressions are cut with "…" past about 120 characters each.
std::string CommandText(const Command* c);
std::string ExpressionText(const Expression* e);
// Whether the source writes a command's expression field: not when it is absent (a repeat
// loop's condition without ATE_QUE), nor for a loop's step that is the constant 1 the parser
// gives a loop written without PASSO.
bool FieldWritten(std::string_view name, const Expression* e);
// A value as ESCREVA writes it: numbers in the console's form, TRUE / FALSE, texts as they are.
std::string ValueText(const ValueRecord* v);
// "numerico", "literal" or "logico"; empty for any other type.
const char* TypeName(const ValueRecord* v);
// The variables an expression reads, each once, in the order they first appear.
void VariablesRead(const Expression* e, std::vector<const ValueRecord*>& out);
// The variables the command reads (its expressions; none for LEIA and INTERROMPA).
std::vector<const ValueRecord*> VariablesRead(const Command* c);
