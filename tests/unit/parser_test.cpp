// The grammar, its LALR(1) automaton and generated tables, and the parse engine end to end:
// which programs are accepted and the exact error line of each syntactic trap.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "parse_util.h"
#include "parser/lalr.h"

namespace {

// ---- The automaton -------------------------------------------------------------------

// The size of each grammar, written once: the one place to change when a production is added.
// A production command -> WORD adds one rule, one state and one default reduction to each;
// for another shape, build and take the numbers from the failures (once Conflicts is empty).
struct GrammarSize {
  std::string_view name;
  std::size_t rules, states;
  int default_reductions;
};
constexpr GrammarSize kGrammarSizes[] = {
    {"full", 79, 138, 46},
    {"lite", 69, 115, 41},
};

const GrammarSize& SizeOf(const Grammar& g) {
  for (const GrammarSize& size : kGrammarSizes)
    if (size.name == g.Name) return size;
  ADD_FAILURE() << "no size for the grammar " << g.Name;
  return kGrammarSizes[0];
}

// The rules of the full grammar that the reduced one lacks: those of the two loops
// (command -> while_command and command -> for_command, and the loops' own rules).
constexpr int kLoopRules[] = {25, 26, 72, 73, 74, 75, 76, 77, 78, 79};

int DefaultReductions(const LalrTables& t) {
  int n = 0;
  for (const LalrState& s : t.States) n += s.DefaultReduction != 0;
  return n;
}

void ExpectSize(const Grammar& g, const LalrTables& t) {
  const GrammarSize& size = SizeOf(g);
  EXPECT_EQ(g.Rules.size(), size.rules) << g.Name;
  EXPECT_EQ(t.States.size(), size.states) << g.Name;
  EXPECT_EQ(DefaultReductions(t), size.default_reductions) << g.Name;
  EXPECT_TRUE(t.Conflicts.empty()) << t.Conflicts.front();
}

TEST(Automaton, FullGrammarHasTheExpectedShape) {
  const LalrTables t = BuildLalr(FullGrammar());
  ExpectSize(FullGrammar(), t);
  // Every shift/reduce conflict is an operator rule against one of the 13 infix tokens.
  EXPECT_EQ(t.ResolvedByPrecedence, 15 * 13);
  EXPECT_EQ(t.ErrorEntries, 6 * 6);
}

TEST(Automaton, LiteGrammarHasTheExpectedShape) {
  ExpectSize(LiteGrammar(), BuildLalr(LiteGrammar()));
}

TEST(Automaton, ConflictsWithoutPrecedenceAreReported) {
  Grammar bare = FullGrammar();
  bare.Precedence.clear();
  const LalrTables t = BuildLalr(bare);
  EXPECT_EQ(t.Conflicts.size(), 15u * 13u);
  EXPECT_EQ(t.ResolvedByPrecedence, 0);
  // Without its override, rule 34 takes the level of its MINUS (1): - A * B then groups
  // as -(A * B), STAR shifting after MINUS expr; with level 3 it reduces first.
  Grammar noPrefixLevel = FullGrammar();
  noPrefixLevel.Rules[33].Precedence = 0;
  const LalrTables u = BuildLalr(noPrefixLevel);
  EXPECT_TRUE(u.Conflicts.empty());
  const LalrState* s = nullptr;
  for (const LalrState& st : u.States)
    for (const LrItem& it : st.Kernel)
      if (it.Rule == 34 && it.Dot == 2) s = &st;
  ASSERT_NE(s, nullptr);
  bool shifts = false;
  for (const LalrAction& a : s->Actions) shifts = shifts || (a.Terminal == STAR && a.Action > 0);
  EXPECT_TRUE(shifts);
}

TEST(Automaton, AcceptIsOnlyAtEndOfInputAfterProgram) {
  for (const Grammar* g : {&FullGrammar(), &LiteGrammar()}) {
    const LalrTables t = BuildLalr(*g);
    ASSERT_GT(t.AcceptState, 0);
    for (std::size_t s = 0; s < t.States.size(); ++s) {
      for (const LalrAction& a : t.States[s].Actions) {
        if (a.Action != 0) continue;
        EXPECT_EQ(static_cast<int>(s), t.AcceptState);
        EXPECT_EQ(a.Terminal, END_OF_INPUT);
      }
      // No state is entered on END_OF_INPUT.
      for (const LalrAction& a : t.States[s].Actions)
        if (a.Terminal == END_OF_INPUT) {
          EXPECT_LE(a.Action, 0) << "state " << s;
        }
    }
    ASSERT_EQ(t.States[static_cast<std::size_t>(t.AcceptState)].Actions.size(), 1u);
  }
}

TEST(Automaton, ReducedGrammarIsTheFullOneWithoutTheTwoLoops) {
  const Grammar& full = FullGrammar();
  const Grammar& lite = LiteGrammar();
  // Lite rule i is full rule kept[i]: every full rule but the loops', in order.
  std::vector<int> kept;
  for (int r = 1; r <= static_cast<int>(full.Rules.size()); ++r)
    if (std::find(std::begin(kLoopRules), std::end(kLoopRules), r) == std::end(kLoopRules)) kept.push_back(r);
  ASSERT_EQ(kept.size(), lite.Rules.size());
  ASSERT_EQ(kept.size() + std::size(kLoopRules), full.Rules.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Production& a = lite.Rules[i];
    const Production& b = full.Rules[static_cast<std::size_t>(kept[i] - 1)];
    EXPECT_EQ(ProductionText(lite, static_cast<int>(i + 1)), ProductionText(full, kept[i]));
    EXPECT_EQ(a.Precedence, b.Precedence);
    EXPECT_EQ(a.Kind, b.Kind) << ProductionText(lite, static_cast<int>(i + 1));
    if (a.Lhs != ntHeader) {
      EXPECT_EQ(a.Action, b.Action) << ProductionText(lite, static_cast<int>(i + 1));
    }
  }
  EXPECT_EQ(full.Rules[1].Action, actNone);
  EXPECT_EQ(full.Rules[2].Action, actHeaderName);
  EXPECT_EQ(lite.Rules[1].Action, actHeader);
  EXPECT_EQ(lite.Rules[2].Action, actHeaderNameEnter);
}

// A rule of the one action of the commands without operands is command -> the word of the kind
// it names; every other rule names no kind.
TEST(Grammar, PlainCommandRulesAreTheirKindsWord) {
  for (const Grammar* g : {&FullGrammar(), &LiteGrammar()}) {
    int plain = 0;
    for (std::size_t r = 0; r < g->Rules.size(); ++r) {
      const Production& p = g->Rules[r];
      const std::string text = ProductionText(*g, static_cast<int>(r + 1));
      if (p.Action != actPlainCommand) {
        EXPECT_EQ(p.Kind, kNoCommand) << g->Name << ": " << text;
        continue;
      }
      ++plain;
      EXPECT_EQ(p.Lhs, ntCommand) << text;
      ASSERT_EQ(p.Rhs.size(), 1u) << text;
      EXPECT_NE(p.Kind, kNoCommand) << text;
      EXPECT_EQ(TokenName(p.Rhs[0]), CommandWord(p.Kind)) << text;
    }
    EXPECT_GT(plain, 0) << g->Name;
  }
}

// The state whose kernel holds the complete item of `rule`.
const LalrState& StateCompleting(const LalrTables& t, const Grammar& g, int rule) {
  const int length = static_cast<int>(g.Rules[static_cast<std::size_t>(rule - 1)].Rhs.size());
  for (const LalrState& s : t.States)
    for (const LrItem& it : s.Kernel)
      if (it.Rule == rule && it.Dot == length) return s;
  ADD_FAILURE() << "no state completes rule " << rule;
  return t.States.front();
}

enum Expect { kShift, kReduce, kError };

TEST(Automaton, OperatorPrecedenceDecisions) {
  struct Case {
    int rule;
    Token lookahead;
    Expect expect;
  };
  const Case cases[] = {
      {29, STAR, kShift},   {29, PLUS, kReduce},  {29, MINUS, kReduce}, {29, EQ, kShift},
      {29, OU, kShift},     {31, SLASH, kReduce}, {31, PLUS, kReduce},  {31, GT, kShift},
      {34, PLUS, kReduce},  {34, STAR, kReduce},  {34, EQ, kShift},     {34, XOR, kShift},
      {35, EQ, kError},     {35, LT, kError},     {37, GE, kError},     {35, PLUS, kReduce},
      {35, STAR, kReduce},  {35, OU, kShift},     {35, E, kShift},      {42, OU, kReduce},
      {42, E, kShift},      {42, XOR, kShift},    {42, NE, kReduce},    {41, OU, kReduce},
      {43, XOR, kReduce},   {43, E, kReduce},     {30, NEWLINE, kReduce}, {35, RPAREN, kReduce},
  };
  const LalrTables t = BuildLalr(FullGrammar());
  for (const Case& c : cases) {
    const LalrState& s = StateCompleting(t, FullGrammar(), c.rule);
    const LalrAction* found = nullptr;
    for (const LalrAction& a : s.Actions)
      if (a.Terminal == c.lookahead) found = &a;
    const std::string what = "rule " + std::to_string(c.rule) + " on " + std::string(TokenName(c.lookahead));
    switch (c.expect) {
      case kShift:
        ASSERT_NE(found, nullptr) << what;
        EXPECT_GT(found->Action, 0) << what;
        break;
      case kReduce:
        ASSERT_NE(found, nullptr) << what;
        EXPECT_EQ(found->Action, -c.rule) << what;
        break;
      case kError:
        EXPECT_EQ(found, nullptr) << what;
        break;
    }
  }
  // The tightest operators reduce on everything: their states reduce by default.
  EXPECT_EQ(StateCompleting(t, FullGrammar(), 44).DefaultReduction, -44);
  EXPECT_EQ(StateCompleting(t, FullGrammar(), 43).DefaultReduction, -43);
  EXPECT_EQ(StateCompleting(t, FullGrammar(), 29).DefaultReduction, 0);
  // The dot of the program is reduced without reading further.
  EXPECT_EQ(StateCompleting(t, FullGrammar(), 1).DefaultReduction, -1);
}

// The canonical LR(1) collection with its states merged by LR(0) kernel gives the LALR(1)
// lookaheads by definition; the construction must agree with it state for state.
class CanonicalLr1 {
 public:
  using Set = std::bitset<kLastToken + 1>;

  explicit CanonicalLr1(const Grammar& g) : g_(g) {
    rules_.push_back({{Nt(g.Start), END_OF_INPUT}});
    for (const Production& p : g.Rules) rules_.push_back(p.Rhs);
    lhs_.push_back(-1);
    for (const Production& p : g.Rules) lhs_.push_back(p.Lhs);
    ComputeFirst();
  }

  // Per LR(0) kernel: each complete rule with the union of its LR(1) lookaheads.
  std::map<std::vector<LrItem>, std::map<int, Set>> Run() {
    std::map<std::vector<LrItem>, std::map<int, Set>> merged;
    std::set<std::string> seen;
    std::vector<Items> work = {Closure({{{0, 0}, Set{}}})};
    seen.insert(Key(work.front()));
    while (!work.empty()) {
      Items state = std::move(work.back());
      work.pop_back();
      std::vector<LrItem> core;
      for (const auto& [it, la] : state)
        if (it.Dot > 0 || it.Rule == 0) core.push_back(it);
      auto& reductions = merged[core];
      std::set<Symbol> symbols;
      for (const auto& [it, la] : state) {
        Symbol s = Next(it);
        if (s < 0) reductions[it.Rule] |= la;
        else if (s != END_OF_INPUT) symbols.insert(s);
      }
      for (Symbol x : symbols) {
        Items kernel;
        for (const auto& [it, la] : state)
          if (Next(it) == x) kernel[{it.Rule, it.Dot + 1}] |= la;
        Items next = Closure(kernel);
        if (seen.insert(Key(next)).second) work.push_back(std::move(next));
      }
    }
    return merged;
  }

 private:
  using Items = std::map<LrItem, Set>;

  Symbol Next(const LrItem& it) const {
    const auto& rhs = rules_[static_cast<std::size_t>(it.Rule)];
    return it.Dot < static_cast<int>(rhs.size()) ? rhs[static_cast<std::size_t>(it.Dot)] : -1;
  }

  void ComputeFirst() {
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t r = 1; r < rules_.size(); ++r) {
        const int a = lhs_[r];
        bool allNullable = true;
        Set add;
        for (Symbol s : rules_[r]) {
          if (!IsNonterminal(s)) {
            add.set(static_cast<std::size_t>(s));
            allNullable = false;
            break;
          }
          add |= first_[NonterminalOf(s)];
          if (!nullable_[NonterminalOf(s)]) {
            allNullable = false;
            break;
          }
        }
        if ((first_[a] | add) != first_[a] || (allNullable && !nullable_[a])) {
          first_[a] |= add;
          nullable_[a] = nullable_[a] || allNullable;
          changed = true;
        }
      }
    }
  }

  Items Closure(Items items) const {
    for (bool changed = true; changed;) {
      changed = false;
      Items copy = items;
      for (const auto& [it, la] : copy) {
        Symbol b = Next(it);
        if (b < 0 || !IsNonterminal(b)) continue;
        Set follow;
        bool rest = true;  // the symbols after b are all nullable so far
        const auto& rhs = rules_[static_cast<std::size_t>(it.Rule)];
        for (std::size_t i = static_cast<std::size_t>(it.Dot) + 1; i < rhs.size() && rest; ++i) {
          if (!IsNonterminal(rhs[i])) {
            follow.set(static_cast<std::size_t>(rhs[i]));
            rest = false;
          } else {
            follow |= first_[NonterminalOf(rhs[i])];
            rest = nullable_[NonterminalOf(rhs[i])];
          }
        }
        if (rest) follow |= la;
        for (std::size_t r = 1; r < rules_.size(); ++r) {
          if (lhs_[r] != NonterminalOf(b)) continue;
          Set& target = items[{static_cast<int>(r), 0}];
          if ((target | follow) != target) {
            target |= follow;
            changed = true;
          }
        }
      }
    }
    return items;
  }

  static std::string Key(const Items& items) {
    std::string key;
    for (const auto& [it, la] : items)
      key += std::to_string(it.Rule) + "." + std::to_string(it.Dot) + ":" + la.to_string() + ";";
    return key;
  }

  const Grammar& g_;
  std::vector<std::vector<Symbol>> rules_;
  std::vector<int> lhs_;
  Set first_[ntCount];
  bool nullable_[ntCount] = {};
};

TEST(Automaton, LookaheadsAgreeWithMergedCanonicalLr1) {
  for (const Grammar* g : {&FullGrammar(), &LiteGrammar()}) {
    const LalrTables t = BuildLalr(*g);
    const auto merged = CanonicalLr1(*g).Run();
    EXPECT_EQ(merged.size(), t.States.size()) << g->Name;
    int compared = 0;
    for (std::size_t s = 0; s < t.States.size(); ++s) {
      auto found = merged.find(t.States[s].Kernel);
      ASSERT_NE(found, merged.end()) << g->Name << " state " << s;
      ASSERT_EQ(found->second.size(), t.States[s].Reductions.size()) << g->Name << " state " << s;
      for (const LalrReduction& red : t.States[s].Reductions) {
        CanonicalLr1::Set mine;
        for (Symbol x : red.Lookahead) mine.set(static_cast<std::size_t>(x));
        EXPECT_EQ(mine, found->second.at(red.Rule))
            << g->Name << " state " << s << ", " << ProductionText(*g, red.Rule);
        ++compared;
      }
    }
    EXPECT_GT(compared, 60);
  }
}

// ---- The generated tables --------------------------------------------------------------

void ExpectTablesMatch(const ParseTables& gen, const Grammar& g) {
  const LalrTables t = BuildLalr(g);
  ASSERT_EQ(gen.StateCount, static_cast<int>(t.States.size()));
  ASSERT_EQ(gen.RuleCount, static_cast<int>(g.Rules.size()));
  for (int r = 1; r <= gen.RuleCount; ++r) {
    const Production& p = g.Rules[static_cast<std::size_t>(r - 1)];
    EXPECT_EQ(gen.Rules[r].Length, p.Rhs.size()) << r;
    EXPECT_EQ(gen.Rules[r].Lhs, p.Lhs) << r;
    EXPECT_EQ(gen.Rules[r].Action, p.Action) << r;
    EXPECT_EQ(gen.Rules[r].Kind, p.Kind) << r;
    EXPECT_EQ(std::string(gen.Rules[r].Text), ProductionText(g, r));
  }
  for (int s = 0; s < gen.StateCount; ++s) {
    const StateTable& st = gen.States[s];
    const LalrState& ls = t.States[static_cast<std::size_t>(s)];
    EXPECT_EQ(st.DefaultReduction, ls.DefaultReduction) << s;
    ASSERT_EQ(st.ActionCount, ls.Actions.size()) << s;
    for (std::size_t i = 0; i < ls.Actions.size(); ++i) {
      EXPECT_EQ(st.Actions[i].Terminal, ls.Actions[i].Terminal) << s;
      EXPECT_EQ(st.Actions[i].Action, ls.Actions[i].Action) << s;
      if (i > 0) {
        EXPECT_LT(st.Actions[i - 1].Terminal, st.Actions[i].Terminal) << s;
      }
    }
    ASSERT_EQ(st.GotoCount, ls.Gotos.size()) << s;
    for (std::size_t i = 0; i < ls.Gotos.size(); ++i) {
      EXPECT_EQ(st.Gotos[i].Nonterminal, ls.Gotos[i].Lhs) << s;
      EXPECT_EQ(st.Gotos[i].Target, ls.Gotos[i].Target) << s;
    }
  }
}

TEST(GeneratedTables, FullTablesAreTheConstruction) {
  EXPECT_EQ(static_cast<std::size_t>(kFullTables.StateCount), SizeOf(FullGrammar()).states);
  EXPECT_EQ(static_cast<std::size_t>(kFullTables.RuleCount), SizeOf(FullGrammar()).rules);
  ExpectTablesMatch(kFullTables, FullGrammar());
}

TEST(GeneratedTables, LiteTablesAreTheConstruction) {
  EXPECT_EQ(static_cast<std::size_t>(kLiteTables.StateCount), SizeOf(LiteGrammar()).states);
  EXPECT_EQ(static_cast<std::size_t>(kLiteTables.RuleCount), SizeOf(LiteGrammar()).rules);
  ExpectTablesMatch(kLiteTables, LiteGrammar());
}

// ---- The error line ---------------------------------------------------------------------

TEST(ReportError, QuotesTheTokenOrNamesThePreviousLine) {
  struct Case {
    const char* text;
    int line;
    const char* expected;
  };
  const Case cases[] = {
      {"Abc", 12, "Erro na linha 12: erro de sintaxe em, ou antes de `Abc'.\n"},
      {"", 3, "Erro na linha 3: erro de sintaxe em, ou antes de `'.\n"},
      {"\n", 5, "Erro na linha 4: erro de sintaxe.\n"},
      {"\n\n", 5, "Erro na linha 5: erro de sintaxe em, ou antes de `\n\n'.\n"},
      {"\"a\nb\"", 7, "Erro na linha 7: erro de sintaxe em, ou antes de `\"a\nb\"'.\n"},
  };
  for (const Case& c : cases) {
    yytext.assign(c.text);
    LineNumber = c.line;
    EXPECT_EQ(CaptureStdout([] { ReportError(msgErroDeSintaxe); }), c.expected);
  }
  yytext.clear();
  LineNumber = 0;
}

// ---- The engine, end to end -------------------------------------------------------------

// Declares the names the sources below use, on lines 2 to 6; commands start on line 7.
const std::string kHead =
    "ALGORITMO TESTE\nDECLARE\nA, B, C, X NUMERICO\nL LOGICO\nS LITERAL\nFIM_DECLARE\n";

struct ParseCase {
  const char* what;
  std::string source;
  int result;
  std::string output;
};

void RunCases(const std::vector<ParseCase>& cases, const Dialect& dialect) {
  for (const ParseCase& c : cases) {
    ParseOutcome o = ParseText(c.source, dialect);
    EXPECT_EQ(o.result, c.result) << c.what;
    EXPECT_EQ(o.output, c.output) << c.what;
  }
}

TEST(Engine, AcceptsTheLanguage) {
  RunCases(
      {
          {"shortest program", "ALGORITMO\nFIM_ALGORITMO.", 0, ""},
          {"every construct",
           "ALGORITMO TODOS\n"
           "DECLARE\n\f\nN, M NUMERICO\nS LITERAL[10]\nT LITERAL\nB LOGICO\n"
           "F ARQUIVO DE LITERAL[5]\nG ARQUIVO DE LOGICO\nFIM_DECLARE\n"
           "DECLARE\n\f\nFIM_DECLARE\n"
           "LEIA N, M\nESCREVA N, \"x\", (N + 1) * 2, - N\n"
           "SE B ENTAO FIM_SE\n"
           "SE N = M\nENTAO N <- 1\nSENAO\nM <- 2\nFIM_SE\n"
           "SE B OU NAO B ENTAO\nFIM_SE\n"
           "REPITA\nFIM_REPITA\n"
           "REPITA N <- N + 1\nINTERROMPA\nATE_QUE N > 3\n"
           "ENQUANTO B N <- 1\nFIM_ENQUANTO\n"
           "PARA N DE 1 ATE 10 PASSO 2\nM <- M + N\nFIM_PARA\n"
           "PARA N DE 1 ATE 10 LEIA M\nFIM_PARA\n"
           "DECLARE\nK REAL\nFIM_DECLARE\n"
           "B <- (N > 0) E (M < 0) XOR B\nS <- \"a\" + \"b\"\nK <- 1.5\n"
           "FIM_ALGORITMO.",
           0, ""},
          {"nothing after the final dot is read",
           kHead + "FIM_ALGORITMO. @ \"open { never closed\n(* also open", 0, ""},
      },
      kFullDialect);
}

// "X <- ((...(1)...))" nested n deep, split over lines that open with a comment, which joins
// them without a line break token. Sets `line` to the line holding the first ")".
std::string NestedAssignment(int n, int& line) {
  std::string text = kHead + "X <- ";
  line = 7;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && i % 100 == 0) {
      text += "\n{}";
      ++line;
    }
    text += '(';
  }
  text += "\n{}1";
  ++line;
  const int first = line;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && i % 100 == 0) {
      text += "\n{}";
      ++line;
    }
    text += ')';
  }
  line = first;
  return text + "\nFIM_ALGORITMO.\n";
}

TEST(Engine, StackHoldsTenTwentyFourEntries) {
  int line = 0;
  ParseOutcome ok = ParseText(NestedAssignment(1016, line));
  EXPECT_EQ(ok.result, 0);
  EXPECT_EQ(ok.output, "");
  ParseOutcome over = ParseText(NestedAssignment(1017, line));
  EXPECT_EQ(over.result, 1);
  EXPECT_EQ(over.output, "Erro na linha " + std::to_string(line) +
                             ": yyparse stack overflow em, ou antes de `)'.\n");
}

TEST(Engine, SyntaxTrapsReportTheirLine) {
  RunCases(
      {
          {"a blank first line", "\nALGORITMO\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 1: erro de sintaxe.\n"},
          {"a first line holding a comment only", "{ comentario }\nALGORITMO\nFIM_ALGORITMO.\n",
           1, "Erro na linha 1: erro de sintaxe.\n"},
          {"a line of only a form feed between two commands",
           kHead + "X <- 1\n\f\nX <- 2\nFIM_ALGORITMO.\n", 1, "Erro na linha 8: erro de sintaxe.\n"},
          {"the NEWLINE form counts the blank lines it read across",
           kHead + "X <- 1 +\n\n\nFIM_ALGORITMO.\n", 1, "Erro na linha 9: erro de sintaxe.\n"},
          {"a command on the closing line", kHead + "SE L ENTAO\nX <- 1 FIM_SE\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 8: erro de sintaxe em, ou antes de `FIM_SE'.\n"},
          {"a command before SENAO", kHead + "SE L ENTAO X <- 1 SENAO\nFIM_SE\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe em, ou antes de `SENAO'.\n"},
          {"a command before FIM_REPITA", kHead + "REPITA\nX <- 1 FIM_REPITA\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 8: erro de sintaxe em, ou antes de `FIM_REPITA'.\n"},
          {"a comparison of comparisons", kHead + "L <- A < B < C\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe em, ou antes de `<'.\n"},
          {"equalities in a row", kHead + "L <- A = B = C\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe em, ou antes de `='.\n"},
          {"a conjunction of comparisons without parentheses",
           kHead + "L <- A > L E L > B\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe em, ou antes de `>'.\n"},
          {"a colon in a declaration", "ALGORITMO\nDECLARE\nA, B : NUMERICO\nFIM_DECLARE\nFIM_ALGORITMO.\n",
           1, "Erro na linha 3: erro de sintaxe em, ou antes de `:'.\n"},
          {"a declaration block without a declaration", "ALGORITMO\nDECLARE\nFIM_DECLARE\nFIM_ALGORITMO.\n",
           1, "Erro na linha 3: erro de sintaxe em, ou antes de `FIM_DECLARE'.\n"},
          {"a declaration inside a block", kHead + "SE L ENTAO\nDECLARE\nFIM_SE\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 8: erro de sintaxe em, ou antes de `DECLARE'.\n"},
          {"FIM_ALGORITMO without the dot", "ALGORITMO\nFIM_ALGORITMO\n", 1,
           "Erro na linha 1: erro de sintaxe.\n"},
          {"FIM_ALGORITMO with two dots", "ALGORITMO\nFIM_ALGORITMO..\n", 1,
           "Erro na linha 2: erro de sintaxe em, ou antes de `..'.\n"},
          {"FIM_ALGORITMO on the header line", "ALGORITMO FIM_ALGORITMO.\n", 1,
           "Erro na linha 1: erro de sintaxe em, ou antes de `FIM_ALGORITMO'.\n"},
          {"a trailing comma in ESCREVA", kHead + "ESCREVA A,\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe.\n"},
          {"a trailing comma in LEIA", kHead + "LEIA A, B,\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe.\n"},
          {"ESCREVA without an item", kHead + "ESCREVA\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe.\n"},
          {"a reserved word that no rule accepts", kHead + "X <- ABS(A)\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe em, ou antes de `ABS'.\n"},
          {"a prefix plus", kHead + "X <- + A\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe em, ou antes de `+'.\n"},
          {"a bad character", kHead + "X <- A ? 1\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe em, ou antes de `?'.\n"},
          {"the token quoted as written", kHead + "x <- a b\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe em, ou antes de `b'.\n"},
          {"PASSO on the line after the header", kHead + "PARA X DE 1 ATE 2\nPASSO 1\nFIM_PARA\nFIM_ALGORITMO.\n",
           1, "Erro na linha 8: erro de sintaxe em, ou antes de `PASSO'.\n"},
          {"the source ends early", "ALGORITMO\n", 1,
           "Erro na linha 1: erro de sintaxe em, ou antes de `'.\n"},
          {"an empty source", "", 1, "Erro na linha 0: erro de sintaxe em, ou antes de `'.\n"},
          // An action that fails during the reductions before the syntax error ends the parse
          // with its own message only.
          {"an undeclared name before a bad token", kHead + "X <- y FIM_SE\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: Identificador desconhecido em, ou antes de `y'.\n"},
      },
      kFullDialect);
}

TEST(Engine, ReducedDialect) {
  RunCases(
      {
          {"the loop words are names",
           "ALGORITMO\nDECLARE\nPARA, PASSO, ATE, FIM_PARA NUMERICO\nFIM_DECLARE\n"
           "PARA <- 1\nPASSO <- PARA + ATE\nREPITA FIM_PARA <- 2\nATE_QUE PARA > 0\n"
           "FIM_ALGORITMO.\n",
           0, ""},
          {"a while loop", "ALGORITMO\nDECLARE\nL LOGICO\nFIM_DECLARE\nEnquanto L\nFIM_ENQUANTO\nFIM_ALGORITMO.\n",
           1, "Erro na linha 5: erro de sintaxe em, ou antes de `Enquanto'.\n"},
          {"a counted loop", "ALGORITMO\nDECLARE\nI, PARA NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 10\nFIM_ALGORITMO.\n",
           1, "Erro na linha 5: erro de sintaxe em, ou antes de `I'.\n"},
          {"a comparison of comparisons", kHead + "L <- A < B < C\nFIM_ALGORITMO.\n", 1,
           "Erro na linha 7: erro de sintaxe em, ou antes de `<'.\n"},
      },
      kLiteDialect);
}

}  // namespace
