// NextToken: runs the automaton from the current input position, keeps the longest match
// (the lowest rule number among equally long ones) and runs the chosen rule's action.
#include "lexer/scanner.h"

#include <array>

#include "lexer/automaton.h"
#include "lexer/input.h"
#include "lexer/rules.h"
#include "platform/fatal.h"

SemanticValue TokenValue;
const KeywordTable* Keywords = nullptr;

namespace {

constexpr int kMaxRuleNumber = 256;
constexpr int kMatchStackSize = 1024;
constexpr std::size_t kYytextMax = 255;

// For each rule, the yytext length at which it last accepted during the current match, and
// the rules in the order in which they accepted. The top of the stack is the rule to run:
// recorded last, so at the greatest length, and pushed last within its state.
std::int16_t AcceptPosition[kMaxRuleNumber + 1];
std::int16_t MatchStack[kMatchStackSize];
int MatchTop = 0;

inline void RecordAccept(int rule, std::size_t length, int& top) {
  if (rule > kMaxRuleNumber) FatalLex("too many rules");
  if (top >= kMatchStackSize) FatalLex("match stack overflow");
  AcceptPosition[rule] = static_cast<std::int16_t>(length);
  MatchStack[top++] = static_cast<std::int16_t>(rule);
}

// The token of each rule whose action only returns it, by rule number.
constexpr auto kFixedToken = [] {
  std::array<Token, lex::kRuleCount + 1> t{};
#define ALG_RULE_TOKEN(name, number, token) t[number] = token;
  ALG_SCANNER_RULES(ALG_RULE_TOKEN)
#undef ALG_RULE_TOKEN
  return t;
}();

}  // namespace

Token NextToken() {
  const lex::AutomatonState* const states = lex::kAutomaton.States;
  for (;;) {
    // A new match: empty text, nothing recorded, the start state. The match runs on local
    // copies of the text length, the stack depths and the push-back top, stored back below.
    char* const text = yytext.data;
    std::size_t len = 0;
    int top = 0;
    int pushed = lex::PushBackTop;
    const lex::AutomatonState* state = &states[lex::kStartState];
    for (;;) {
      for (int k = state->AcceptCount; k-- > 0;) RecordAccept(state->Accepts[k], len, top);
      if (!state->Moves) break;
      if (len >= kYytextMax) FatalLex("yytext overflow");
      int c;
      if (pushed > 0) {
        c = lex::PushBack[--pushed];
      } else {
        lex::PushBackTop = 0;
        c = lex::ReadLineAndChar();
        pushed = lex::PushBackTop;
      }
      text[len++] = static_cast<char>(c);
      std::uint8_t next = state->Next[c];
      if (next == lex::kNoMove) break;
      state = &states[next];
    }
    lex::PushBackTop = pushed;
    yytext.len = static_cast<std::uint8_t>(len);
    MatchTop = top;

    if (MatchTop == 0) {
      // Only NUL stops the start state: the end of the source, or a NUL byte in it.
      while (yytext.len > 0) UnreadChar(static_cast<unsigned char>(yytext.data[--yytext.len]));
      lex::EndOfInput();
      return END_OF_INPUT;
    }
    const int rule = MatchStack[MatchTop - 1];
    const std::size_t length = static_cast<std::size_t>(AcceptPosition[rule]);
    while (yytext.len > length) UnreadChar(static_cast<unsigned char>(yytext.data[--yytext.len]));

    switch (rule) {
      case lex::kRuleIdent:
        return lex::ClassifyIdentifier();
      case lex::kRuleString:
        lex::UnquoteString();
        return STRING_CONST;
      case lex::kRuleInteger:
        lex::ConvertInteger();
        return INT_CONST;
      case lex::kRuleReal:
        lex::ConvertReal();
        return REAL_CONST;
      case lex::kRuleLineBreak:
        if (lex::LineBreakRun()) return NEWLINE;
        break;
      case lex::kRuleParenComment:
      case lex::kRuleBraceComment:
        lex::SkipComment();
        break;
      case lex::kRuleBlank:
        break;
      default:
        return kFixedToken[rule];
    }
  }
}

void ResetScanner() {
  lex::ResetInput();
  MatchTop = 0;
  TokenValue = SemanticValue{};
}
