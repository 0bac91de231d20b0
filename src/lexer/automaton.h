// The scanner's deterministic automaton over the numbered rules, in the flat form that
// NextToken walks: one 256-entry next-state row per state, and the rules each state accepts.
#pragma once
#include <cstdint>

#include "lexer/tokens.h"

namespace lex {

inline constexpr int kMaxAcceptsPerState = 2;
inline constexpr std::uint8_t kNoMove = 0xFF;  // no transition on that character
inline constexpr int kStartState = 0;
inline constexpr int kMaxStates = 48;  // room for the states the table defines

// The scanner's rules: X(name, number, token). The number orders the rules (among matches of
// one length the lowest number wins); the token is what the rule returns when its action only returns
// one, END_OF_INPUT for the rules that skip their text.
#define ALG_SCANNER_RULES(X) \
  X(kRuleIdent, 1, IDENT) \
  X(kRuleAssign, 2, ASSIGN) \
  X(kRuleString, 3, STRING_CONST) \
  X(kRuleColon, 4, COLON) \
  X(kRuleComma, 5, COMMA) \
  X(kRuleInteger, 6, INT_CONST) \
  X(kRuleDot, 7, DOT) \
  X(kRuleDotDot, 8, DOTDOT) \
  X(kRuleEq, 9, EQ) \
  X(kRuleGreaterEq, 10, GE) \
  X(kRuleGreater, 11, GT) \
  X(kRuleLBracket, 12, LBRACKET) \
  X(kRuleLessEq, 13, LE) \
  X(kRuleLParen, 14, LPAREN) \
  X(kRuleLess, 15, LT) \
  X(kRuleMinus, 16, MINUS) \
  X(kRuleNotEq, 17, NE) \
  X(kRulePlus, 18, PLUS) \
  X(kRuleRBracket, 19, RBRACKET) \
  X(kRuleReal, 20, REAL_CONST) \
  X(kRuleRParen, 21, RPAREN) \
  X(kRuleSemicolon, 22, SEMICOLON) \
  X(kRuleSlash, 23, SLASH) \
  X(kRuleStar, 24, STAR) \
  X(kRuleStarStar, 25, STARSTAR) \
  X(kRuleArrow, 26, ARROW) \
  X(kRuleCaret, 27, ARROW) \
  X(kRuleLineBreak, 28, NEWLINE) \
  X(kRuleParenComment, 29, END_OF_INPUT) \
  X(kRuleBraceComment, 30, END_OF_INPUT) \
  X(kRuleBlank, 31, END_OF_INPUT) \
  X(kRuleBadChar, 32, BAD_CHAR) \

enum Rule : int {
  kRuleNone = 0,
#define ALG_RULE_ENUM(name, number, token) name = number,
  ALG_SCANNER_RULES(ALG_RULE_ENUM)
#undef ALG_RULE_ENUM
};

inline constexpr int kRuleCount = 0
#define ALG_RULE_COUNT(name, number, token) +1
    ALG_SCANNER_RULES(ALG_RULE_COUNT)
#undef ALG_RULE_COUNT
    ;

struct AutomatonState {
  std::uint8_t Next[256];  // target state per character, kNoMove where there is none
  bool Moves;              // false: the match ends here without reading a further character
  std::uint8_t AcceptCount;
  std::int16_t Accepts[kMaxAcceptsPerState];  // ascending rule numbers
};

struct Automaton {
  int StateCount;
  AutomatonState States[kMaxStates];
};

extern const Automaton kAutomaton;

}  // namespace lex
