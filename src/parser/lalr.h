// The LALR(1) construction: the LR(0) automaton of a grammar augmented by
// "$accept -> start END_OF_INPUT", lookaheads by the DeRemer-Pennello relations, and the
// resolution of shift/reduce conflicts by the operator precedence table.
#pragma once
#include <string>
#include <vector>

#include "parser/grammar.h"

// An LR(0) item: rule 0 is the accepting production, rules 1.. those of the grammar.
struct LrItem {
  int Rule;
  int Dot;
  friend bool operator==(const LrItem&, const LrItem&) = default;
  friend auto operator<=>(const LrItem&, const LrItem&) = default;
};

struct LalrAction {
  Symbol Terminal;
  int Action;  // > 0 shift to that state, < 0 reduce by minus that rule, 0 accept
};

struct LalrGoto {
  Nonterminal Lhs;
  int Target;
};

struct LalrReduction {
  int Rule;
  std::vector<Symbol> Lookahead;  // ascending; before the precedence resolution
};

struct LalrState {
  std::vector<LrItem> Kernel;                 // sorted
  std::vector<LalrReduction> Reductions;      // the complete items, in closure order
  std::vector<LalrAction> Actions;  // ascending terminal code
  std::vector<LalrGoto> Gotos;      // ascending nonterminal
  int DefaultReduction = 0;         // 0 none, else minus the state's only rule
};

struct LalrTables {
  std::vector<LalrState> States;  // state 0 is the start state
  int AcceptState = -1;           // the state reached on the start symbol from state 0
  int ResolvedByPrecedence = 0;   // shift/reduce conflicts the precedence table settled
  int ErrorEntries = 0;           // of them, the non-associative ones left without action
  std::vector<std::string> Conflicts;  // every conflict the precedence table left open
};

LalrTables BuildLalr(const Grammar& g);

// "expr -> expr PLUS expr", "if_bodies -> (empty)".
std::string ProductionText(const Grammar& g, int rule);
// "expr -> expr PLUS . expr"; rule 0 is "$accept -> program END_OF_INPUT".
std::string ItemText(const Grammar& g, const LrItem& item);
