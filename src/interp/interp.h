// The interpreter: evaluation of expressions in place, execution of commands, and the
// console reading and writing of a running program.
#pragma once
#include <cstdint>
#include <string_view>

#include "model/tree.h"
#include "platform/shortstring.h"

// ---- Evaluation ----
void EvalExpr(Expression* e);
ValueRecord* ResolveVar(ValueRecord* v);
void AssignValue(ValueRecord* destination, ValueRecord* source);

// ---- Execution ----
extern bool BreakFlag;
#if defined(ALG_FUZZ)
// Fuzzing only: blocks left to run before the run is stopped with esStepBudget
// (negative: no limit). Absent from the programs, so it costs them nothing.
extern std::int64_t StepBudget;
#endif
void RunProgram(Routine* root);
void ExecBlock(Routine* block);
void ExecCommand(Command* command);

// ---- Console ----
void ReadItems(VarList* items);
void WriteItems(VarList* items);
void ReadNumber(double& value);
void ReadText(ValueRecord* v);
void ReadLogical(std::uint8_t& value);
// The output text of a number: plain decimals, at most 7 of them, halves upward.
String255 FormatNumber(double x);
// The same text written at out, which has room for kNumberTextMax bytes; returns its length.
inline constexpr std::size_t kNumberTextMax = 255;
std::size_t FormatNumberTo(char* out, double x);
// Whether the typed line is a number of the accepted form; its value when it is.
bool ParseNumber(std::string_view line, double& value);
