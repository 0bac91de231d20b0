// The grammar as data: symbols, numbered productions with their actions, and the operator
// precedence table. The table generator builds the LALR(1) tables of a dialect from this.
#pragma once
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "lexer/tokens.h"
#include "parser/actions.h"
#include "parser/token_names.h"

// The nonterminals of both dialects; the reduced grammar leaves the loop ones unused.
// Their numbers are the nonterminal codes of the goto pairs and of RuleInfo::Lhs.
enum Nonterminal : std::int16_t {
  ntProgram,
  ntHeader,
  ntMainItems,
  ntDeclareBlock,
  ntDeclarations,
  ntDeclaration,
  ntNameList,
  ntVarType,
  ntBaseType,
  ntCommand,
  ntAssignment,
  ntIfCommand,
  ntReadCommand,
  ntWriteCommand,
  ntRepeatCommand,
  ntWhileCommand,
  ntForCommand,
  ntExpr,
  ntOpenThenBlock,
  ntCloseIfBlock,
  ntIfHead,
  ntThenKeyword,
  ntIfBodies,
  ntOpenElseBlock,
  ntCommandList,
  ntOpenWrite,
  ntWriteItems,
  ntOpenRepeat,
  ntCloseRepeatBlock,
  ntRepeatEnd,
  ntCloseForBlock,
  ntForHead,
  ntForStep,
  ntCloseWhileBlock,
  ntWhileHead,
  ntCount
};

inline constexpr std::string_view kNonterminalNames[] = {
    "program",         "header",          "main_items",         "declare_block",
    "declarations",    "declaration",     "name_list",          "var_type",
    "base_type",       "command",         "assignment",         "if_command",
    "read_command",    "write_command",   "repeat_command",     "while_command",
    "for_command",     "expr",            "open_then_block",    "close_if_block",
    "if_head",         "then_keyword",    "if_bodies",          "open_else_block",
    "command_list",    "open_write",      "write_items",        "open_repeat",
    "close_repeat_block", "repeat_end",   "close_for_block",    "for_head",
    "for_step",        "close_while_block", "while_head",
};
// Guards the name table against a nonterminal added without its name.
static_assert(std::size(kNonterminalNames) == ntCount);
static_assert(kNonterminalNames[ntRepeatEnd] == "repeat_end");
static_assert(kNonterminalNames[ntWhileHead] == "while_head");

// A grammar symbol: a terminal is its token code (0 = END_OF_INPUT), a nonterminal is
// kNonterminalBase plus its number.
using Symbol = int;
inline constexpr Symbol kNonterminalBase = 1000;
static_assert(kNonterminalBase > kLastToken);

constexpr Symbol Nt(Nonterminal n) { return kNonterminalBase + n; }
constexpr bool IsNonterminal(Symbol s) { return s >= kNonterminalBase; }
constexpr Nonterminal NonterminalOf(Symbol s) {
  return static_cast<Nonterminal>(s - kNonterminalBase);
}

struct Production {
  Nonterminal Lhs;
  std::vector<Symbol> Rhs;
  ActionId Action;
  int Precedence = 0;  // an override of the level; 0: the level of the last terminal
  CommandKind Kind = kNoCommand;  // the command that actPlainCommand builds
};

// command -> WORD for a command without operands: the word is the kind's own (its row of
// ALG_COMMANDS), and the one action of all such rules builds the kind the rule names.
template <CommandKind kind>
Production PlainCommand() {
  constexpr int word = TokenCodeOf(CommandWord(kind));
  static_assert(word > 0, "a plain command needs a word of its own");
  return {ntCommand, {word}, actPlainCommand, 0, kind};
}

enum class Assoc { Left, NonAssoc, Prefix };

struct PrecedenceLevel {
  int Level;  // 1 binds loosest
  Assoc Associativity;
  std::vector<Token> Operators;  // empty for the levels that only productions name
};

struct Grammar {
  const char* Name;
  Nonterminal Start;
  std::vector<Production> Rules;  // Rules[0] is rule 1
  std::vector<PrecedenceLevel> Precedence;
};

// From the loosest level to the tightest. The comparisons and the logical operators bind
// tighter than the arithmetic ones; two comparisons in a row are an error.
inline constexpr int kPrefixMinusLevel = 3;
inline constexpr int kNaoLevel = 8;
inline const std::vector<PrecedenceLevel>& OperatorPrecedence() {
  static const std::vector<PrecedenceLevel> table = {
      {1, Assoc::Left, {PLUS, MINUS}},
      {2, Assoc::Left, {STAR, SLASH}},
      {kPrefixMinusLevel, Assoc::Prefix, {}},
      {4, Assoc::NonAssoc, {EQ, NE, LT, GT, LE, GE}},
      {5, Assoc::Left, {OU}},
      {6, Assoc::Left, {E}},
      {7, Assoc::Left, {XOR}},
      {kNaoLevel, Assoc::Prefix, {}},
  };
  return table;
}

const Grammar& FullGrammar();
const Grammar& LiteGrammar();  // no while loop, no counted loop

// The name of a symbol as the grammar writes it ("IDENT", "PLUS", "expr", ...).
inline std::string_view SymbolName(Symbol s) {
  return IsNonterminal(s) ? kNonterminalNames[NonterminalOf(s)] : TokenName(s);
}
