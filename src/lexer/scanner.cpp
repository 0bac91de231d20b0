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
  if (rule > kMaxRuleNumber) FatalLex(msgTooManyRules);
  if (top >= kMatchStackSize) FatalLex(msgMatchStackOverflow);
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

// A run: a state other than the start whose lowest accepted rule is R (a first character
// also accepts the bad-character rule, above every other) and which moves only to one state
// (itself or the next), whose lowest rule is R too and which moves only to itself. At every
// length the match records R last, so R is the rule to run. A match that
// enters the first from the start state is a run of the characters they move on (a name,
// blanks), read straight from the push-back stack. For each state: the rule of the run that
// it begins, 0 for none, and the state the run loops in.
// A state that reads no further character ends a one-character match: single holds its
// lowest rule, the one recorded last.
struct LoopStates {
  int rule[lex::kMaxStates];
  std::uint8_t loop[lex::kMaxStates];
  int single[lex::kMaxStates];
};
const LoopStates& Loops() {
  static const LoopStates loops = [] {
    LoopStates l{};
    const lex::Automaton& a = lex::kAutomaton;
    if (a.States[lex::kStartState].AcceptCount != 0) return l;
    // The one state that s moves to, s itself allowed; -1 for none or several.
    auto only_target = [&](int s) {
      int target = -1;
      for (int c = 0; c < 256; ++c) {
        const int t = a.States[s].Next[c];
        if (t == lex::kNoMove) continue;
        if (target >= 0 && t != target) return -1;
        target = t;
      }
      return target;
    };
    auto accepts_one = [&](int s) {
      const lex::AutomatonState& st = a.States[s];
      return s != lex::kStartState && st.Moves && st.AcceptCount >= 1 ? static_cast<int>(st.Accepts[0]) : 0;
    };
    for (int s = 0; s < a.StateCount; ++s) {
      const lex::AutomatonState& st = a.States[s];
      if (s != lex::kStartState && !st.Moves && st.AcceptCount >= 1) l.single[s] = st.Accepts[0];
      const int rule = accepts_one(s);
      const int loop = rule != 0 ? only_target(s) : -1;
      if (loop < 0 || accepts_one(loop) != rule || only_target(loop) != loop) continue;
      l.rule[s] = rule;
      l.loop[s] = static_cast<std::uint8_t>(loop);
    }
    return l;
  }();
  return loops;
}

// A run read from the push-back stack: its rule, or 0 when the general step must read the
// match (the run reaches the bottom of the stack, or the text limit, where the general step
// reads a new line or stops the run).
inline int ReadRun(const lex::AutomatonState* states, const LoopStates& loops) {
  int p = lex::PushBackTop;
  if (p == 0) return 0;
  const unsigned char first = lex::PushBack[p - 1];
  const std::uint8_t s = states[lex::kStartState].Next[first];
  if (s == lex::kNoMove) return 0;
  char* const text = yytext.data;
  if (loops.single[s] != 0) {
    text[0] = static_cast<char>(first);
    lex::PushBackTop = p - 1;
    yytext.len = 1;
    return loops.single[s];
  }
  if (loops.rule[s] == 0) return 0;
  text[0] = static_cast<char>(first);
  --p;
  std::size_t k = 1;
  if (p > 0 && states[s].Next[lex::PushBack[p - 1]] != lex::kNoMove) {
    const std::uint8_t loop = loops.loop[s];
    const std::uint8_t* const next = states[loop].Next;
    text[k++] = static_cast<char>(lex::PushBack[--p]);
    while (p > 0 && k < kYytextMax && next[lex::PushBack[p - 1]] == loop) {
      text[k++] = static_cast<char>(lex::PushBack[p - 1]);
      --p;
    }
  }
  if (p == 0 || k >= kYytextMax) return 0;
  // The general step would read the character that ends the run and put it back.
  lex::PushBackTop = p;
  yytext.len = static_cast<std::uint8_t>(k);
  return loops.rule[s];
}

// A scan outside a run (lex::Log set) stops at the text limit instead of the process: the
// match so far stays in yytext, its start and its token are noted, and the text ends here.
// The scanner's other limits are never reached: a match records at most two rules a
// character, and the stack never holds more than two lines' worth.
Token StopAtLimit(std::size_t len, int pushed, int top) {
  lex::ScanLog& log = *lex::Log;
  log.Limit = true;
  log.LimitMessage = MessageText(msgYytextOverflow);
  log.LimitAt = lex::ReadPosition(pushed) - len;
  log.LimitToken = top > 0 ? kFixedToken[MatchStack[top - 1]] : BAD_CHAR;
  lex::PushBackTop = pushed;
  yytext.len = static_cast<std::uint8_t>(len);
  return END_OF_INPUT;
}
static_assert(2 * (kYytextMax + 1) <= kMatchStackSize && 2 * (lex::kLineMax + 1) <= lex::kPushBackSize);

}  // namespace

Token NextToken() {
  const lex::AutomatonState* const states = lex::kAutomaton.States;
  const LoopStates& loops = Loops();
  for (;;) {
    int rule = ReadRun(states, loops);
    if (rule == 0) {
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
        if (len >= kYytextMax) {
          if (lex::Log != nullptr) [[unlikely]] return StopAtLimit(len, pushed, top);
          FatalLex(msgYytextOverflow);
        }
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
      rule = MatchStack[MatchTop - 1];
      const std::size_t length = static_cast<std::size_t>(AcceptPosition[rule]);
      while (yytext.len > length) UnreadChar(static_cast<unsigned char>(yytext.data[--yytext.len]));
    }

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
        lex::SkipComment(yytext.len);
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
