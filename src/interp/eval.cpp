// STUB: replaced by the interpreter.
#include "interp/interp.h"
bool BreakFlag = false;
void EvalExpr(Expression*) {}
Variable* ResolveVar(Variable* v) { return v; }
void AssignValue(Variable*, Variable*) {}
void RunProgram(Routine*) {}
void ExecBlock(Routine*) {}
void ExecCommand(Command*) {}
void ReadItems(VarList*) {}
void WriteItems(VarList*) {}
void ReadNumber(double&) {}
void ReadText(Variable*) {}
void ReadLogical(std::uint8_t&) {}
String255 FormatNumber(double) { return {}; }
bool ParseNumber(std::string_view, double&) { return false; }
