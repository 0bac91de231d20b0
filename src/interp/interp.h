// What the programs' engine shares with the tree walk: reference resolution and the console
// reading and writing of a running program. The walk itself is declared in interp/walk.h.
#pragma once
#include <cstdint>
#include <string_view>

#include "model/tree.h"
#include "platform/shortstring.h"

// The engines' part of the run state (driver/run_state.h).
struct ExecState {
  // A loop break sets it; the blocks stop at the next command and the innermost running loop
  // clears it. A break outside every loop leaves it set when the run ends.
  bool Break = false;
#if defined(ALG_FUZZ)
  // Fuzzing only: blocks left to run before the run is stopped with esStepBudget (negative:
  // no limit). Absent from the programs, so it costs them nothing.
  std::int64_t StepBudget = -1;
#endif
};
extern ExecState& Exec;

// The variable a reference leads to; any other variable itself.
inline ValueRecord* ResolveVar(ValueRecord* v) {
  while (v->VarType == vtReference) v = v->Target;
  return v;
}

// ---- Console ----
void ReadItems(VarList* items);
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
