// The table-driven LALR(1) parse engine and the error report of the reading phase.
// The first error ends the parse: there is no error recovery.
//
// Table encoding (parser/tables.h): per state, the action pairs are searched linearly for
// the lookahead; a shift (> 0) names the next state, a reduction (< 0) minus the rule, and
// 0 accepts. A state with a default reduction is reduced without a lookahead being read.
// After a reduction the goto pairs of the uncovered state give the next state.
#include "parser/engine.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "lexer/scanner.h"
#include "platform/console.h"
#include "platform/events.h"

// Compile with -DALG_PARSE_TRACE=1 for a shift/reduce trace on standard error.
#ifndef ALG_PARSE_TRACE
#define ALG_PARSE_TRACE 0
#endif
#if ALG_PARSE_TRACE
#include <cstdio>

#include "parser/token_names.h"
#endif

const ParseTables* ActiveTables = nullptr;

namespace {

constexpr int kStackSize = 1024;
constexpr int kNoLookahead = -1;

enum PendingRequest { prNone, prAccept, prAbort };
PendingRequest Pending = prNone;

// The stacks live for the whole run so that a call does not put them on the machine stack.
std::int16_t StateStack[kStackSize];
SemanticValue ValueStack[kStackSize];

// The action and goto pairs spread into dense rows, built once per dialect on first use, so
// that each step of the parse is one indexed load instead of a search.
constexpr std::int16_t kNoEntry = INT16_MIN;
struct DenseTables {
  const ParseTables* source = nullptr;
  int terminals = 0, nonterminals = 0;
  std::vector<std::int16_t> actions, gotos;
};
DenseTables Dense[2];

// The column of a terminal in a dense row: end of input first, then the token codes; -1 for
// any other code, which is looked up in the pairs.
inline int Column(int terminal) {
  if (terminal >= kFirstToken && terminal <= kLastToken) return terminal - kFirstToken + 1;
  return terminal == END_OF_INPUT ? 0 : -1;
}

const DenseTables& DenseOf(const ParseTables& t) {
  for (DenseTables& d : Dense)
    if (d.source == &t) return d;
  DenseTables& d = Dense[0].source == nullptr ? Dense[0] : Dense[1];
  d = DenseTables{};
  d.source = &t;
  for (int s = 0; s < t.StateCount; ++s) {
    const StateTable& st = t.States[s];
    for (std::uint16_t i = 0; i < st.GotoCount; ++i) d.nonterminals = std::max(d.nonterminals, st.Gotos[i].Nonterminal + 1);
  }
  d.terminals = kLastToken - kFirstToken + 2;
  d.actions.assign(static_cast<std::size_t>(t.StateCount) * static_cast<std::size_t>(d.terminals), kNoEntry);
  d.gotos.assign(static_cast<std::size_t>(t.StateCount) * static_cast<std::size_t>(d.nonterminals), -1);
  for (int s = t.StateCount - 1; s >= 0; --s) {  // backwards: the first pair of a terminal wins
    const StateTable& st = t.States[s];
    for (int i = st.ActionCount - 1; i >= 0; --i) {
      const int column = Column(st.Actions[i].Terminal);
      if (column >= 0) d.actions[static_cast<std::size_t>(s * d.terminals + column)] = st.Actions[i].Action;
    }
    for (int i = st.GotoCount - 1; i >= 0; --i)
      d.gotos[static_cast<std::size_t>(s * d.nonterminals + st.Gotos[i].Nonterminal)] = st.Gotos[i].Target;
  }
  return d;
}

int FindAction(const StateTable& st, int terminal, bool& found) {
  for (std::uint16_t i = 0; i < st.ActionCount; ++i)
    if (st.Actions[i].Terminal == terminal) {
      found = true;
      return st.Actions[i].Action;
    }
  found = false;
  return 0;
}

int FindGoto(const StateTable& st, int nonterminal) {
  for (std::uint16_t i = 0; i < st.GotoCount; ++i)
    if (st.Gotos[i].Nonterminal == nonterminal) return st.Gotos[i].Target;
  return -1;
}

}  // namespace

void AcceptParse() { Pending = prAccept; }
void AbortParse() { Pending = prAbort; }

void ReportError(MessageId message) {
  const std::string_view text = MessageText(message);
  const std::uint64_t at = ConsoleBytesWritten();
  ConsoleWrite("Erro na linha ");
  if (yytext.view() == "\n") {
    // The token was a line break: the error belongs to the line that it ended.
    ConsoleWriteDecimal(LineNumber - 1);
    ConsoleWrite(": ");
    ConsoleWrite(text);
    ConsoleWrite(".\n");
    events::ReadingError(message, text, LineNumber - 1, 0, false, {}, at);
    return;
  }
  ConsoleWriteDecimal(LineNumber);
  ConsoleWrite(": ");
  ConsoleWrite(text);
  ConsoleWrite(" em, ou antes de `");
  ConsoleWrite(yytext.view());
  ConsoleWrite("'.\n");
  if (events::Channel.On) events::ReadingError(message, text, LineNumber, lex::TokenColumn(yytext.len), true, yytext.view(), at);
}

int yyparse() {
  const ParseTables& tables = *ActiveTables;
  const DenseTables& dense = DenseOf(tables);
  int top = -1;  // index of the top entry
  int state = 0;
  int lookahead = kNoLookahead;
  SemanticValue result;
  for (;;) {
    // Push the state and the value beside it.
    if (top + 1 >= kStackSize) {
      ReportError(msgPilhaSintaticaCheia);
      return 1;
    }
    ++top;
    StateStack[top] = static_cast<std::int16_t>(state);
    ValueStack[top] = result;

    const StateTable& st = tables.States[state];
    int action = st.DefaultReduction;
    if (action == 0) {
      if (lookahead == kNoLookahead) {
        lookahead = NextToken();
        if (lookahead < 0) lookahead = END_OF_INPUT;
      }
      bool found = false;
      if (const int column = Column(lookahead); column >= 0) {
        action = dense.actions[static_cast<std::size_t>(state * dense.terminals + column)];
        found = action != kNoEntry;
      } else {
        action = FindAction(st, lookahead, found);
      }
      if (!found) {
        ReportError(msgErroDeSintaxe);
        return 1;
      }
      if (action == 0) return 0;  // accept
      if (action > 0) {
#if ALG_PARSE_TRACE
        const std::string_view name = TokenName(lookahead);
        std::fprintf(stderr, "state %d: shift %.*s, go to %d\n", state,
                     static_cast<int>(name.size()), name.data(), action);
#endif
        state = action;
        result = TokenValue;
        result.Line = static_cast<std::int32_t>(LineNumber);
        lookahead = kNoLookahead;
        continue;
      }
    }

    // Reduce by rule -action.
    const RuleInfo& rule = tables.Rules[-action];
#if ALG_PARSE_TRACE
    std::fprintf(stderr, "state %d: reduce by rule %d: %s\n", state, -action, rule.Text);
#endif
    Pending = prNone;
    RunAction(rule.Action, rule.Kind, &ValueStack[top - rule.Length], result);
    top -= rule.Length;
    state = rule.Lhs >= 0 && rule.Lhs < dense.nonterminals
                ? dense.gotos[static_cast<std::size_t>(StateStack[top] * dense.nonterminals + rule.Lhs)]
                : FindGoto(tables.States[StateStack[top]], rule.Lhs);
    if (Pending == prAccept) return 0;
    if (Pending == prAbort) return 1;
    if (state < 0) {  // tables without the goto: cannot happen with generated tables
      ReportError(msgErroDeSintaxe);
      return 1;
    }
    // The loop goes on by pushing the goto target with the result beside it.
  }
}
