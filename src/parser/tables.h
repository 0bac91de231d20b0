// The LALR(1) parse tables as the engine reads them. They are generated at build time from
// the grammar (see tablegen.cpp) and linked into each program as its dialect's data.
//
// Per state: an ordered list of action pairs (terminal code, action), searched linearly; the
// action is > 0 for a shift (the target state), < 0 for a reduction (minus the rule number)
// and 0 for accept. DefaultReduction is 0 for none, else minus the number of the only rule
// the state can reduce; a state with one is reduced without reading a lookahead. Per state
// also an ordered list of goto pairs (nonterminal, target state). Per rule (numbered from 1):
// the length of its right side, its left-side nonterminal, its semantic action and the command
// kind that the action builds (kNoCommand but for the plain commands).
#pragma once
#include <cstdint>

#include "parser/actions.h"

struct ActionPair {
  std::int16_t Terminal;
  std::int16_t Action;
};

struct GotoPair {
  std::int16_t Nonterminal;
  std::int16_t Target;
};

struct StateTable {
  const ActionPair* Actions;
  std::uint16_t ActionCount;
  const GotoPair* Gotos;
  std::uint16_t GotoCount;
  std::int16_t DefaultReduction;
};

struct RuleInfo {
  std::uint8_t Length;
  std::int16_t Lhs;
  ActionId Action;
  CommandKind Kind;
  const char* Text;  // the production, for traces and tests
};

struct ParseTables {
  const StateTable* States;
  int StateCount;
  const RuleInfo* Rules;  // Rules[0] is unused; rules are numbered from 1
  int RuleCount;
};

extern const ParseTables kFullTables;
extern const ParseTables kLiteTables;
