// LALR(1) table construction: LR(0) automaton, DeRemer-Pennello lookaheads (Read and Follow
// sets over the reads and includes relations, then lookback), precedence resolution and
// default reductions.
#include "parser/lalr.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <utility>

namespace {

using TerminalSet = std::bitset<kLastToken + 1>;

// The internal nonterminal of the accepting production.
constexpr Symbol kAcceptSymbol = kNonterminalBase + ntCount;

// Rhs is borrowed: it points into the grammar's productions or, for rule 0, at the builder's
// accept_rhs_, so both must outlive the rules.
struct Rule {
  Symbol Lhs;
  const std::vector<Symbol>* Rhs;
};

// Serves a single Run. The stages append to states_, index_ and lookback_ without clearing them,
// and each one needs the results of those before it: lookaheads walk the finished automaton and
// ask Nullable, and the tables read the lookaheads.
class Builder {
 public:
  explicit Builder(const Grammar& g) : g_(g) {
    accept_rhs_ = {Nt(g.Start), END_OF_INPUT};
    // Goes in first so that the grammar's productions are numbered from 1. An action of -rule is
    // then never 0, which leaves 0 free to mean accept.
    rules_.push_back({kAcceptSymbol, &accept_rhs_});
    for (const Production& p : g.Rules) rules_.push_back({Nt(p.Lhs), &p.Rhs});
    // One slot more than ntCount, because Index(kAcceptSymbol) is ntCount itself.
    by_lhs_.resize(ntCount + 1);
    for (int r = 0; r < static_cast<int>(rules_.size()); ++r)
      by_lhs_[Index(rules_[r].Lhs)].push_back(r);
    for (const PrecedenceLevel& level : g.Precedence)
      for (Token t : level.Operators) token_level_[t] = &level;
  }

  Builder(const Builder&) = delete;  // rules_ points into this object
  Builder& operator=(const Builder&) = delete;

  LalrTables Run() {
    ComputeNullable();
    BuildLr0();
    ComputeLookaheads();
    return MakeTables();
  }

 private:
  struct State {
    std::vector<LrItem> Kernel;
    std::vector<LrItem> Items;                       // the closure, kernel first
    std::vector<std::pair<Symbol, int>> Transitions;  // in order of first appearance
  };

  static int Index(Symbol nonterminal) { return nonterminal - kNonterminalBase; }
  int Length(int rule) const { return static_cast<int>(rules_[rule].Rhs->size()); }
  // The symbol after the dot, or -1 for a complete item.
  Symbol Next(const LrItem& it) const {
    return it.Dot < Length(it.Rule) ? (*rules_[it.Rule].Rhs)[it.Dot] : -1;
  }

  // Repeats until a pass adds nothing. An empty right side passes all_of at once and seeds the
  // set; a terminal anywhere in a rule rules that rule out.
  void ComputeNullable() {
    nullable_.assign(ntCount + 1, false);
    for (bool changed = true; changed;) {
      changed = false;
      for (const Rule& r : rules_) {
        if (nullable_[Index(r.Lhs)]) continue;
        bool all = std::all_of(r.Rhs->begin(), r.Rhs->end(), [&](Symbol s) {
          return IsNonterminal(s) && nullable_[Index(s)];
        });
        if (all) nullable_[Index(r.Lhs)] = changed = true;
      }
    }
  }

  bool Nullable(Symbol s) const { return IsNonterminal(s) && nullable_[Index(s)]; }

  std::vector<LrItem> Closure(const std::vector<LrItem>& kernel) const {
    std::vector<LrItem> items = kernel;
    std::vector<bool> added(ntCount + 1, false);
    // The list grows while it is walked, hence the index instead of an iterator. Each nonterminal
    // is expanded once, so a left-recursive rule such as expr -> expr PLUS expr does not loop.
    for (std::size_t i = 0; i < items.size(); ++i) {
      Symbol s = Next(items[i]);
      if (s < 0 || !IsNonterminal(s) || added[Index(s)]) continue;
      added[Index(s)] = true;
      for (int r : by_lhs_[Index(s)]) items.push_back({r, 0});
    }
    return items;
  }

  int StateFor(std::vector<LrItem> kernel) {
    // Sorting makes the kernel a canonical key: the same items gathered in another order find the
    // same state, which also lets the construction end.
    std::sort(kernel.begin(), kernel.end());
    auto found = index_.find(kernel);
    if (found != index_.end()) return found->second;
    int id = static_cast<int>(states_.size());
    index_.emplace(kernel, id);
    states_.push_back({kernel, {}, {}});
    return id;
  }

  void BuildLr0() {
    StateFor({{0, 0}});
    // StateFor may append to states_ and move its elements, so items and transitions are built in
    // locals and stored only after the last call. States added here are handled by later passes of
    // the same loop.
    for (std::size_t p = 0; p < states_.size(); ++p) {
      std::vector<LrItem> items = Closure(states_[p].Kernel);
      std::vector<Symbol> order;
      for (const LrItem& it : items) {
        Symbol s = Next(it);
        // The accepting item is never shifted past END_OF_INPUT: it becomes the accept action.
        if (s < 0 || s == END_OF_INPUT) continue;
        if (std::find(order.begin(), order.end(), s) == order.end()) order.push_back(s);
      }
      std::vector<std::pair<Symbol, int>> transitions;
      for (Symbol s : order) {
        std::vector<LrItem> kernel;
        for (const LrItem& it : items)
          if (Next(it) == s) kernel.push_back({it.Rule, it.Dot + 1});
        transitions.emplace_back(s, StateFor(std::move(kernel)));
      }
      states_[p].Items = std::move(items);
      states_[p].Transitions = std::move(transitions);
    }
  }

  int Target(int state, Symbol s) const {
    for (const auto& [sym, to] : states_[state].Transitions)
      if (sym == s) return to;
    return -1;
  }

  // Solves F(x) = F'(x) ∪ ∪{F(y) | x R y} over the strongly connected components of R.
  static void Digraph(const std::vector<std::vector<int>>& relation, std::vector<TerminalSet>& f) {
    // Depth 0 is unvisited, a positive depth is a position on the stack, and kDone is larger than
    // any position, so a finished node never lowers the minimum. Example: x at depth 1 relates to
    // y at depth 2 and y back to x. y drops to 1, which is not its own 2, and stays stacked; x
    // ends at 1, pops y, gives it its set, then pops itself.
    const int n = static_cast<int>(relation.size());
    constexpr int kDone = 1 << 30;
    std::vector<int> depth(n, 0), stack;
    auto traverse = [&](auto& self, int x) -> void {
      stack.push_back(x);
      const int d = static_cast<int>(stack.size());
      depth[x] = d;
      for (int y : relation[x]) {
        if (depth[y] == 0) self(self, y);
        depth[x] = std::min(depth[x], depth[y]);
        f[x] |= f[y];
      }
      if (depth[x] == d) {
        for (;;) {
          int top = stack.back();
          stack.pop_back();
          depth[top] = kDone;
          if (top == x) break;
          f[top] = f[x];
        }
      }
    };
    for (int x = 0; x < n; ++x)
      if (depth[x] == 0) traverse(traverse, x);
  }

  void ComputeLookaheads() {
    // The nonterminal transitions (p, A).
    std::map<std::pair<int, Symbol>, int> trans_index;
    std::vector<std::pair<int, Symbol>> trans;
    for (int p = 0; p < static_cast<int>(states_.size()); ++p)
      for (const auto& [s, to] : states_[p].Transitions)
        if (IsNonterminal(s)) {
          trans_index.emplace(std::make_pair(p, s), static_cast<int>(trans.size()));
          trans.emplace_back(p, s);
        }
    const int n = static_cast<int>(trans.size());

    // Direct reads and the reads relation.
    std::vector<TerminalSet> read(n);
    std::vector<std::vector<int>> reads(n);
    for (int x = 0; x < n; ++x) {
      int r = Target(trans[x].first, trans[x].second);
      // Items is read rather than Transitions because END_OF_INPUT has no transition. The
      // accepting item thus puts it into the set of the start symbol's transition, from where
      // includes spreads it.
      for (const LrItem& it : states_[r].Items) {
        Symbol s = Next(it);
        if (s >= 0 && !IsNonterminal(s)) read[x].set(static_cast<std::size_t>(s));
      }
      // When the next nonterminal can be empty, whatever can be read after it can also be read
      // after this one.
      for (const auto& [s, to] : states_[r].Transitions)
        if (Nullable(s)) reads[x].push_back(trans_index.at({r, s}));
    }
    Digraph(reads, read);

    // includes: (p, A) includes (p', B) when B -> β A γ, γ nullable and p' --β--> p.
    // lookback: (q, B -> ω) looks back to (p', B) when p' --ω--> q.
    std::vector<std::vector<int>> includes(n);
    for (int x = 0; x < n; ++x) {
      const auto [start, lhs] = trans[x];
      for (int rule : by_lhs_[Index(lhs)]) {
        const std::vector<Symbol>& rhs = *rules_[rule].Rhs;
        // Follows the right side through the automaton from the state where lhs is expanded; the
        // closure there holds the rule with its dot at 0, so each step has a transition. For expr
        // -> expr PLUS expr only the last expr gets an includes edge, as PLUS is not nullable. An
        // empty rule ends where it started and looks back from that same state.
        int q = start;
        for (std::size_t i = 0; i < rhs.size(); ++i) {
          Symbol s = rhs[i];
          if (IsNonterminal(s) &&
              std::all_of(rhs.begin() + static_cast<long>(i) + 1, rhs.end(),
                          [&](Symbol t) { return Nullable(t); }))
            includes[trans_index.at({q, s})].push_back(x);
          q = Target(q, s);
        }
        lookback_[{q, rule}].push_back(x);
      }
    }
    // Follow sets start from the completed read sets, so the reads relation must be solved before
    // includes.
    follow_ = std::move(read);
    Digraph(includes, follow_);
  }

  TerminalSet Lookahead(int state, int rule) const {
    TerminalSet la;
    auto found = lookback_.find({state, rule});
    if (found != lookback_.end())
      for (int x : found->second) la |= follow_[x];
    return la;
  }

  // Returns 0 for a token without a precedence level and then leaves *assoc untouched.
  int TokenLevel(Symbol t, Assoc* assoc) const {
    auto found = token_level_.find(t);
    if (found == token_level_.end()) return 0;
    if (assoc != nullptr) *assoc = found->second->Associativity;
    return found->second->Level;
  }

  // Needs a rule number of at least 1, as rule 0 has no Production. Only the last terminal counts:
  // if it has no level the result is 0, even when an earlier terminal has one.
  int RuleLevel(int rule) const {
    const Production& p = g_.Rules[static_cast<std::size_t>(rule - 1)];
    if (p.Precedence != 0) return p.Precedence;
    for (auto s = p.Rhs.rbegin(); s != p.Rhs.rend(); ++s)
      if (!IsNonterminal(*s)) return TokenLevel(*s, nullptr);
    return 0;
  }

  // Stays in the map instead of being erased, so that a later reduction on the same terminal is
  // reported as a conflict and does not quietly take the free place.
  static constexpr int kErrorEntry = 1 << 20;  // a non-associative pair: no action at all

  // Enters "reduce by rule on t" into a state's actions, settling a clash with a shift by
  // precedence: a tighter lookahead shifts, a looser one reduces, an equal one reduces when
  // left-associative and leaves no action when non-associative.
  void EnterReduction(int state, int rule, Symbol t, std::map<Symbol, int>& actions,
                      LalrTables& out) const {
    // An existing entry is not overwritten by emplace. In an unresolved clash the earlier entry
    // therefore stays, which between two reductions is the one whose item comes first in the
    // state.
    auto [entry, fresh] = actions.emplace(t, -rule);
    if (fresh) return;
    const int held = entry->second;
    auto conflict = [&](const std::string& what) {
      out.Conflicts.push_back("state " + std::to_string(state) + ", lookahead " +
                              std::string(TokenName(t)) + ": " + what + " or reduce by rule " +
                              std::to_string(rule) + " (" + ProductionText(g_, rule) + ")");
    };
    if (held == 0) return conflict("accept");
    if (held == kErrorEntry) return conflict("a non-associative error entry");
    if (held < 0) return conflict("reduce by rule " + std::to_string(-held));
    Assoc assoc = Assoc::Left;
    // With expr -> expr PLUS expr at level 1, STAR (level 2) keeps the shift and PLUS (level 1,
    // left) reduces. With a comparison rule at level 4, another comparison gives the error entry.
    const int token_level = TokenLevel(t, &assoc), rule_level = RuleLevel(rule);
    if (token_level == 0 || rule_level == 0 || (token_level == rule_level && assoc == Assoc::Prefix))
      return conflict("shift " + std::to_string(held));  // left as the shift
    ++out.ResolvedByPrecedence;
    if (token_level > rule_level) return;
    if (token_level < rule_level || assoc == Assoc::Left) {
      entry->second = -rule;
    } else {
      entry->second = kErrorEntry;
      ++out.ErrorEntries;
    }
  }

  LalrTables MakeTables() {
    LalrTables out;
    for (int p = 0; p < static_cast<int>(states_.size()); ++p) {
      const State& st = states_[p];
      LalrState ls;
      ls.Kernel = st.Kernel;
      std::map<Symbol, int> actions;
      // Shifts and the accept entry must be in place before any reduction is entered, since
      // EnterReduction settles a clash against what it finds. A shift target is never 0: state 0
      // holds the accepting item with its dot at 0, and every target has a moved dot.
      for (const auto& [s, to] : st.Transitions) {
        if (IsNonterminal(s)) ls.Gotos.push_back({NonterminalOf(s), to});
        else actions[s] = to;
      }
      for (const LrItem& it : st.Items)
        if (it.Rule == 0 && it.Dot == 1) actions[END_OF_INPUT] = 0;
      for (const LrItem& it : st.Items) {
        if (it.Rule == 0 || Next(it) >= 0) continue;
        const TerminalSet la = Lookahead(p, it.Rule);
        LalrReduction& red = ls.Reductions.emplace_back(LalrReduction{it.Rule, {}});
        for (std::size_t t = 0; t < la.size(); ++t)
          if (la.test(t)) red.Lookahead.push_back(static_cast<Symbol>(t));
        // Precedence changes only the actions map; red.Lookahead keeps the full set, including
        // terminals on which the shift won.
        for (Symbol t : red.Lookahead) EnterReduction(p, it.Rule, t, actions, out);
      }
      // The map yields the pairs in ascending terminal order. A dropped error entry leaves no pair
      // for its terminal.
      for (const auto& [t, a] : actions)
        if (a != kErrorEntry) ls.Actions.push_back({t, a});
      std::sort(ls.Gotos.begin(), ls.Gotos.end(),
                [](const LalrGoto& a, const LalrGoto& b) { return a.Lhs < b.Lhs; });
      // A default reduction exactly where the only action is one reduction.
      bool single = !ls.Actions.empty() && ls.Actions.front().Action < 0;
      for (const LalrAction& a : ls.Actions) single = single && a.Action == ls.Actions.front().Action;
      if (single) ls.DefaultReduction = ls.Actions.front().Action;
      out.States.push_back(std::move(ls));
    }
    out.AcceptState = Target(0, Nt(g_.Start));
    return out;
  }

  const Grammar& g_;
  std::vector<Symbol> accept_rhs_;
  std::vector<Rule> rules_;                  // rules_[0] is the accepting production
  std::vector<std::vector<int>> by_lhs_;      // rule numbers per nonterminal
  std::map<Symbol, const PrecedenceLevel*> token_level_;
  std::vector<bool> nullable_;
  std::vector<State> states_;
  std::map<std::vector<LrItem>, int> index_;  // kernel -> state
  std::map<std::pair<int, int>, std::vector<int>> lookback_;  // (state, rule) -> transitions
  // Indexed by the transition numbers handed out in ComputeLookaheads; lookback_ holds the same
  // numbers and is the way back to them.
  std::vector<TerminalSet> follow_;           // per nonterminal transition
};

// kAcceptSymbol lies one past the end of kNonterminalNames, so it must be caught before
// SymbolName.
std::string Name(Symbol s) {
  return s == kAcceptSymbol ? std::string("$accept") : std::string(SymbolName(s));
}

}  // namespace

LalrTables BuildLalr(const Grammar& g) { return Builder(g).Run(); }

// Takes rule numbers from 1 up; rule 0 exists only inside the builder.
std::string ProductionText(const Grammar& g, int rule) {
  const Production& p = g.Rules[static_cast<std::size_t>(rule - 1)];
  std::string text = Name(Nt(p.Lhs)) + " ->";
  for (Symbol s : p.Rhs) {
    text += ' ';
    text += Name(s);
  }
  if (p.Rhs.empty()) text += " (empty)";
  return text;
}

std::string ItemText(const Grammar& g, const LrItem& item) {
  std::vector<Symbol> rhs = {Nt(g.Start), END_OF_INPUT};
  std::string text = "$accept ->";
  if (item.Rule != 0) {
    const Production& p = g.Rules[static_cast<std::size_t>(item.Rule - 1)];
    rhs = p.Rhs;
    text = Name(Nt(p.Lhs)) + " ->";
  }
  // Runs one step past the last symbol so that the dot of a complete item is printed too. Dot 1
  // gives "expr -> expr . PLUS expr", dot 3 "expr -> expr PLUS expr .".
  for (std::size_t i = 0; i <= rhs.size(); ++i) {
    if (static_cast<int>(i) == item.Dot) text += " .";
    if (i < rhs.size()) {
      text += ' ';
      text += Name(rhs[i]);
    }
  }
  return text;
}
