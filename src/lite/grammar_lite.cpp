// The grammar of the reduced dialect: the full grammar without the while loop and the
// counted loop (the same order, renumbered), whose header rules enter the root.
#include <algorithm>

#include "parser/grammar.h"

namespace {

// The nonterminals that exist only for the two loops this dialect lacks.
bool IsLoopSymbol(Symbol s) {
  if (!IsNonterminal(s)) return false;
  switch (NonterminalOf(s)) {
    case ntWhileCommand:
    case ntWhileHead:
    case ntCloseWhileBlock:
    case ntForCommand:
    case ntForHead:
    case ntForStep:
    case ntCloseForBlock:
      return true;
    default:
      return false;
  }
}

Grammar Build() {
  const Grammar& full = FullGrammar();
  Grammar g{"lite", full.Start, {}, full.Precedence};
  for (const Production& p : full.Rules) {
    // Drops command -> while_command / for_command and every rule of the loops themselves.
    if (IsLoopSymbol(Nt(p.Lhs)) || std::any_of(p.Rhs.begin(), p.Rhs.end(), IsLoopSymbol)) continue;
    Production q = p;
    // The driver of this dialect does not enter the root before the parse: the header does.
    if (q.Lhs == ntHeader) q.Action = q.Rhs.size() == 1 ? actHeader : actHeaderNameEnter;
    g.Rules.push_back(q);
  }
  return g;
}

}  // namespace

const Grammar& LiteGrammar() {
  static const Grammar g = Build();
  return g;
}
