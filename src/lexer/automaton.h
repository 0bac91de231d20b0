// The scanner's deterministic automaton over the 32 numbered rules, in the flat form that
// NextToken walks: one 256-entry next-state row per state, and the rules each state accepts.
#pragma once
#include <cstdint>

namespace lex {

inline constexpr int kRuleCount = 32;
inline constexpr int kMaxAcceptsPerState = 2;
inline constexpr std::uint8_t kNoMove = 0xFF;  // no transition on that character
inline constexpr int kStartState = 0;
inline constexpr int kMaxStates = 48;  // room for the states the table defines

// The rule numbers whose action is more than returning a fixed token.
enum Rule : int {
  kRuleIdent = 1,
  kRuleString = 3,
  kRuleInteger = 6,
  kRuleReal = 20,
  kRuleLineBreak = 28,
  kRuleParenComment = 29,
  kRuleBraceComment = 30,
  kRuleBlank = 31,
  kRuleBadChar = 32,
};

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
