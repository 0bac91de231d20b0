// The scanner automaton written out as data: every state with the rules that accept in it and
// its transitions on character sets. It is compiled into flat next-state rows at compile time,
// and the guards below reject a table whose sets overlap or leave a character out.
#include "lexer/automaton.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace lex {
namespace {

// A set of byte values, 0..255.
struct CharSet {
  std::uint64_t Bits[4] = {};

  constexpr bool Has(int c) const { return (Bits[c >> 6] >> (c & 63)) & 1u; }
  constexpr void Add(int c) { Bits[c >> 6] |= std::uint64_t{1} << (c & 63); }
  constexpr CharSet operator|(const CharSet& o) const {
    CharSet r;
    for (int i = 0; i < 4; ++i) r.Bits[i] = Bits[i] | o.Bits[i];
    return r;
  }
  constexpr CharSet operator-(const CharSet& o) const {
    CharSet r;
    for (int i = 0; i < 4; ++i) r.Bits[i] = Bits[i] & ~o.Bits[i];
    return r;
  }
};

constexpr CharSet Range(int lo, int hi) {
  CharSet s;
  for (int c = lo; c <= hi; ++c) s.Add(c);
  return s;
}

constexpr CharSet Chars(std::string_view text) {
  CharSet s;
  for (char c : text) s.Add(static_cast<unsigned char>(c));
  return s;
}

constexpr CharSet kLetter = Range('A', 'Z') | Range('a', 'z') | Chars("_");
constexpr CharSet kDigit = Range('0', '9');
constexpr CharSet kBlank = Chars(" \t\f");
constexpr CharSet kLineFeed = Chars("\n");
constexpr CharSet kAnyButNul = Range(1, 255);
constexpr CharSet kQuote = Chars("\"");

enum State : std::uint8_t {
  sStart,
  sLetter, sIdent,                              // rule 1
  sLess, sAssign, sLessEq, sNotEq,              // rules 15, 2, 13, 17
  sQuote, sQuotePair, sStrBody, sStrEnd,        // rule 3
  sColon, sComma,                               // rules 4, 5
  sDigit, sDigits, sDigitsDot, sReal,           // rules 6, 20
  sDot, sDotDot,                                // rules 7, 8
  sEq, sGreater, sGreaterEq,                    // rules 9, 11, 10
  sLBracket, sLParen, sParenStar,               // rules 12, 14, 29
  sMinus, sMinusGreater,                        // rules 16, 26
  sPlus, sRBracket, sRParen, sSemicolon, sSlash,  // rules 18, 19, 21, 22, 23
  sStar, sStarStar, sCaret,                     // rules 24, 25, 27
  sLineFeed, sBrace, sBlank,                    // rules 28, 30, 31
  sOther,                                       // rule 32 alone
  kStateCount
};

// What the table states of each state: the rule it accepts by itself (kRuleNone for none).
struct StateRule {
  State Id;
  Rule Own;
};

// The accepting rules of a state as the automaton holds them, ascending.
struct StateEntry {
  State Id;
  int AcceptCount;
  int Accepts[kMaxAcceptsPerState];
};

struct Edge {
  State From;
  CharSet On;
  State To;
};

constexpr StateRule kStateRules[] = {
    {sStart, kRuleNone},
    {sLetter, kRuleIdent},         {sIdent, kRuleIdent},
    {sLess, kRuleLess},            {sAssign, kRuleAssign},     {sLessEq, kRuleLessEq},
    {sNotEq, kRuleNotEq},
    {sQuote, kRuleNone},           {sQuotePair, kRuleNone},    {sStrBody, kRuleNone},
    {sStrEnd, kRuleString},
    {sColon, kRuleColon},          {sComma, kRuleComma},
    {sDigit, kRuleInteger},        {sDigits, kRuleInteger},    {sDigitsDot, kRuleNone},
    {sReal, kRuleReal},
    {sDot, kRuleDot},              {sDotDot, kRuleDotDot},
    {sEq, kRuleEq},                {sGreater, kRuleGreater},   {sGreaterEq, kRuleGreaterEq},
    {sLBracket, kRuleLBracket},    {sLParen, kRuleLParen},     {sParenStar, kRuleParenComment},
    {sMinus, kRuleMinus},          {sMinusGreater, kRuleArrow},
    {sPlus, kRulePlus},            {sRBracket, kRuleRBracket}, {sRParen, kRuleRParen},
    {sSemicolon, kRuleSemicolon},  {sSlash, kRuleSlash},
    {sStar, kRuleStar},            {sStarStar, kRuleStarStar}, {sCaret, kRuleCaret},
    {sLineFeed, kRuleLineBreak},   {sBrace, kRuleBraceComment}, {sBlank, kRuleBlank},
    {sOther, kRuleNone},
};

// Every first character that some state other than sOther takes.
constexpr CharSet kSpecificFirst = kLetter | kDigit | kBlank | kLineFeed | kQuote |
                                   Chars("<:,.=>[(-+]);/*^{");

constexpr Edge kEdges[] = {
    {sStart, kLetter, sLetter},
    {sStart, Chars("<"), sLess},
    {sStart, kQuote, sQuote},
    {sStart, Chars(":"), sColon},
    {sStart, Chars(","), sComma},
    {sStart, kDigit, sDigit},
    {sStart, Chars("."), sDot},
    {sStart, Chars("="), sEq},
    {sStart, Chars(">"), sGreater},
    {sStart, Chars("["), sLBracket},
    {sStart, Chars("("), sLParen},
    {sStart, Chars("-"), sMinus},
    {sStart, Chars("+"), sPlus},
    {sStart, Chars("]"), sRBracket},
    {sStart, Chars(")"), sRParen},
    {sStart, Chars(";"), sSemicolon},
    {sStart, Chars("/"), sSlash},
    {sStart, Chars("*"), sStar},
    {sStart, Chars("^"), sCaret},
    {sStart, kLineFeed, sLineFeed},
    {sStart, Chars("{"), sBrace},
    {sStart, kBlank, sBlank},
    {sStart, kAnyButNul - kSpecificFirst, sOther},

    // Rule 1: letter (letter | digit)*
    {sLetter, kLetter | kDigit, sIdent},
    {sIdent, kLetter | kDigit, sIdent},

    // Rules 2, 13, 17: "<-", "<=", "<>"
    {sLess, Chars("-"), sAssign},
    {sLess, Chars("="), sLessEq},
    {sLess, Chars(">"), sNotEq},

    // Rule 3: '"' item+ '"', an item being a character other than '"' and NUL, or '""'.
    // sQuotePair: a '"' right after the opening one, which only a second '"' can complete.
    // sStrEnd: a closing '"' that a further '"' turns into half of a doubled quote.
    {sQuote, kQuote, sQuotePair},
    {sQuote, kAnyButNul - kQuote, sStrBody},
    {sQuotePair, kQuote, sStrBody},
    {sStrBody, kAnyButNul - kQuote, sStrBody},
    {sStrBody, kQuote, sStrEnd},
    {sStrEnd, kQuote, sStrBody},

    // Rules 6 and 20: digit+ and digit+ "." digit+
    {sDigit, kDigit, sDigits},
    {sDigit, Chars("."), sDigitsDot},
    {sDigits, kDigit, sDigits},
    {sDigits, Chars("."), sDigitsDot},
    {sDigitsDot, kDigit, sReal},
    {sReal, kDigit, sReal},

    {sDot, Chars("."), sDotDot},           // rule 8: ".."
    {sGreater, Chars("="), sGreaterEq},    // rule 10: ">="
    {sLParen, Chars("*"), sParenStar},     // rule 29: "(*"
    {sMinus, Chars(">"), sMinusGreater},   // rule 26: "->"
    {sStar, Chars("*"), sStarStar},        // rule 25: "**"
};

constexpr std::size_t kEdgeCount = sizeof kEdges / sizeof kEdges[0];

// The accept lists. The bad-character rule (any character but line feed and NUL) accepts
// after every single first character except the line feed, so it stands beside the state's
// own rule in each state that the start state enters on such a character.
consteval auto DeriveEntries() {
  std::array<StateEntry, std::size(kStateRules)> out{};
  for (std::size_t i = 0; i < std::size(kStateRules); ++i) {
    const StateRule& r = kStateRules[i];
    StateEntry& e = out[i];
    e.Id = r.Id;
    if (r.Own != kRuleNone) e.Accepts[e.AcceptCount++] = r.Own;
    bool first_character = false;
    for (const Edge& edge : kEdges)
      if (edge.From == kStartState && edge.To == r.Id && !edge.On.Has('\n')) first_character = true;
    if (first_character && r.Own != kRuleBadChar) e.Accepts[e.AcceptCount++] = kRuleBadChar;
  }
  return out;
}
constexpr auto kStateEntries = DeriveEntries();
constexpr std::size_t kEntryCount = kStateEntries.size();

static_assert(kRuleBadChar == kRuleCount,
              "the bad-character rule keeps the highest number: number a new rule below it and move it up");
static_assert(kStateCount <= kMaxStates);
static_assert(kStateCount < kNoMove);

// The table's own consistency: one entry per state in order, ascending accept lists within the
// rule range, every rule accepted somewhere.
consteval bool EntriesConsistent() {
  if (kEntryCount != kStateCount) return false;
  bool accepted[kRuleCount + 1] = {};
  for (std::size_t i = 0; i < kEntryCount; ++i) {
    const StateEntry& s = kStateEntries[i];
    if (s.Id != i || s.AcceptCount < 0 || s.AcceptCount > kMaxAcceptsPerState) return false;
    for (int k = 0; k < s.AcceptCount; ++k) {
      int r = s.Accepts[k];
      if (r < 1 || r > kRuleCount || (k > 0 && s.Accepts[k - 1] >= r)) return false;
      accepted[r] = true;
    }
  }
  for (int r = 1; r <= kRuleCount; ++r)
    if (!accepted[r]) return false;
  return true;
}
static_assert(EntriesConsistent(), "every state needs one entry, in order, with sorted accepts");

// The sets of one state are disjoint and never contain NUL; the start state covers 1..255.
consteval bool EdgesConsistent() {
  for (int st = 0; st < kStateCount; ++st) {
    int seen[256] = {};
    for (std::size_t e = 0; e < kEdgeCount; ++e) {
      if (kEdges[e].From != st) continue;
      if (kEdges[e].On.Has(0)) return false;
      for (int c = 0; c < 256; ++c)
        if (kEdges[e].On.Has(c) && ++seen[c] > 1) return false;
    }
    if (st == kStartState)
      for (int c = 1; c < 256; ++c)
        if (seen[c] != 1) return false;
  }
  return true;
}
static_assert(EdgesConsistent(), "transition sets must be disjoint and the start state total");

consteval Automaton Compile() {
  Automaton a{};
  a.StateCount = kStateCount;
  for (int st = 0; st < kStateCount; ++st) {
    AutomatonState& s = a.States[st];
    for (int c = 0; c < 256; ++c) s.Next[c] = kNoMove;
    s.Moves = false;
    s.AcceptCount = static_cast<std::uint8_t>(kStateEntries[st].AcceptCount);
    for (int k = 0; k < kStateEntries[st].AcceptCount; ++k)
      s.Accepts[k] = static_cast<std::int16_t>(kStateEntries[st].Accepts[k]);
  }
  for (std::size_t e = 0; e < kEdgeCount; ++e) {
    AutomatonState& s = a.States[kEdges[e].From];
    for (int c = 0; c < 256; ++c) {
      if (!kEdges[e].On.Has(c)) continue;
      s.Next[c] = kEdges[e].To;
      s.Moves = true;
    }
  }
  return a;
}

}  // namespace

constinit const Automaton kAutomaton = Compile();

}  // namespace lex
