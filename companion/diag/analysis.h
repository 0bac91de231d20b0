// The parts of the analysis that its files share: the declarations and blocks read from the
// tokens, the expressions typed as the language types them, and the analysis itself, whose
// steps live in the files named after their job (structure.cpp, shape.cpp, words.cpp,
// types.cpp, runtime.cpp; diagnose.cpp runs them).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag/diag.h"
#include "diag/scan.h"
#include "diag/texts.h"

namespace diag {

using Params = std::vector<std::pair<std::string, std::string>>;

struct Decl {
  std::string name;
  char type = '?';  // n numeric, t text, l logical, f file
  std::string type_word;
  long line = 0, col = 0;
  std::size_t tok = 0;
};

struct Open {
  std::string word;
  std::size_t tok;
  bool after_senao = false;  // an SE written on the line of a SENAO
};
// A word of another language or dialect that learners write, with what this one uses.
struct Foreign {
  std::string_view word;
  std::string_view code;   // row of the diagnosis table
  std::string_view ours;   // what to write instead
};
const Foreign* FindForeign(std::string_view up);

// The type a declaration's type word gives: n numeric, t text, l logical, f file, ? none.
char TypeOfWord(::Token code);
// The type's name in a sentence.
std::string TypeName(char t);
// The edit distance of two words.
std::size_t Distance(std::string_view a, std::string_view b);
// A number written as text ("18", "-2.5").
bool IsNumberText(std::string_view s);

// ---- expressions, typed as the language types them

// The levels of the language's own grammar, or those a learner expects from school and other
// languages (the arithmetic before the comparisons, the comparisons before E and OU).
enum class Prec { Language, Usual };

struct Node {
  std::string op;   // empty: a leaf; "NEG" prefix minus; "NAO"
  std::size_t tok = 0;  // the operator's (or leaf's) token
  int l = -1, r = -1;
  bool paren = false;
  char type = '?';
  std::size_t from = 0, to = 0;  // token range [from, to)
};

struct Issue {
  enum Kind { None, Mismatch, Invalid, Chain } kind = None;
  int node = -1;
};

class Expr {
 public:
  Expr(const Source& s, const std::vector<Decl>& decls, std::size_t limit_tok, std::size_t from, std::size_t to,
       Prec prec)
      : s_(s), decls_(decls), limit_(limit_tok), pos_(from), end_(to), prec_(prec) {}

  int Parse() {
    int root = ParseLevel(0);
    ok_ = ok_ && root >= 0 && pos_ == end_;
    return root;
  }
  bool Ok() const { return ok_; }
  std::size_t Stop() const { return pos_; }
  const Issue& FirstIssue() const { return issue_; }
  const std::vector<Node>& Nodes() const { return nodes_; }
  const Node& At(int i) const { return nodes_[static_cast<std::size_t>(i)]; }
  std::size_t ChainToken() const { return chain_tok_; }

  std::string Render(int i, int parent_level = 0, bool right = false) const;

  int PrefixLevel(std::string_view op) const;

 private:
  const Token& T(std::size_t k) const { return s_.tokens[k]; }
  std::string OpAt(std::size_t k) const {
    if (k >= end_) return {};
    const Token& t = T(k);
    if (t.kind == Tk::Sym) return t.text;
    if (t.kind == Tk::Word && t.keyword && (t.up == "E" || t.up == "OU" || t.up == "XOR")) return t.up;
    return {};
  }
  int Add(Node n) {
    nodes_.push_back(n);
    return static_cast<int>(nodes_.size() - 1);
  }
  char LeafType(const Token& t) const {
    if (t.kind == Tk::Int || t.kind == Tk::Real) return 'n';
    if (t.kind == Tk::Str) return 't';
    for (const Decl& d : decls_)
      if (d.name == t.up && d.tok < limit_) return d.type;
    return '?';
  }
  void Type(int i);
  int ParsePrefix();
  int ParseLevel(int min);
  int LevelAt(std::size_t k) const;
  int AddOperator(const std::string& op, std::size_t tok, int l, int r, std::size_t from, std::size_t to);

  const Source& s_;
  const std::vector<Decl>& decls_;
  std::size_t limit_;
  std::size_t pos_, end_;
  Prec prec_;
  std::vector<Node> nodes_;
  Issue issue_;
  bool ok_ = true;
  std::size_t chain_tok_ = 0;
};

// Describes one operand for a sentence: X (NUMERICO), o texto "18", o número 5, A + 1 (número).
std::string Describe(const Expr& x, int i, const std::vector<Decl>& decls, const Source& s);

// ---- the analysis

// A token with the ones beside it.
struct Neighbours {
  const Token& t;
  const Token& next;
  const Token& prev;  // the first token when none is before
  bool has_prev;
};

// An expression of a line, with what its command needs of it.
struct ExprPart {
  std::size_t from, to;  // tokens [from, to)
  char need;             // 'l' logical, 'n' numeric, '=' same type as `target`, 0 anything
  std::string where;     // SE, ENQUANTO, ATE_QUE, PARA, ESCREVA, <-
  std::size_t target = 0;
};

class Analysis {
 public:
  Analysis(const Source& s, Dialect d, const Event& e) : s_(s), d_(d), e_(e) {
    CollectDeclarations();
  }

  Diagnosis Run();

 private:
  const Token& T(std::size_t k) const { return s_.tokens[std::min(k, s_.tokens.size() - 1)]; }
  bool Kw(std::size_t k, std::string_view w) const {
    return k < s_.tokens.size() && T(k).kind == Tk::Word && T(k).keyword && T(k).up == w;
  }
  bool Sym(std::size_t k, std::string_view w) const {
    return k < s_.tokens.size() && T(k).kind == Tk::Sym && T(k).text == w;
  }
  bool LineStart(std::size_t k) const { return k == 0 || T(k - 1).kind == Tk::Newline; }
  std::string Line(long n) const {
    return n >= 1 && static_cast<std::size_t>(n) <= s_.lines.size() ? s_.lines[static_cast<std::size_t>(n - 1)] : "";
  }
  // The line `n` with the characters of columns [from, to) replaced.
  std::string Replace(long n, long from, long to, std::string_view with) const {
    std::vector<std::string> cps = CodePoints(Line(n));
    std::string out;
    for (long c = 1; c <= static_cast<long>(cps.size()) + 1; ++c) {
      if (c == from) out += with;
      if (c >= from && c < to) continue;
      if (c <= static_cast<long>(cps.size())) out += cps[static_cast<std::size_t>(c - 1)];
    }
    return out;
  }
  std::string ReplaceToken(std::size_t k, std::string_view with) const {
    return Replace(T(k).line, T(k).col, T(k).end_col + 1, AsWritten(T(k).text, with));
  }
  // A word put in place of `written` keeps its small letters when the learner wrote in small letters.
  static std::string AsWritten(std::string_view written, std::string_view with) {
    bool lower = false, upper = false;
    for (char c : written) {
      if (c >= 'a' && c <= 'z') lower = true;
      if (c >= 'A' && c <= 'Z') upper = true;
    }
    std::string out(with);
    if (lower && !upper)
      for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }

  Diagnosis Make(std::string_view code, long line, long col, const Params& p, std::string fixed = {}) const {
    Diagnosis d;
    d.found = true;
    d.code = std::string(code);
    d.line = line;
    d.column = col;
    d.source_line = Line(line);
    const TextRow* row = FindText(code);
    if (row != nullptr) {
      d.cause = Fill(row->causa, p);
      d.fix = Fill(row->correcao, p);
    }
    while (!fixed.empty() && (fixed.back() == ' ' || fixed.back() == '\t')) fixed.pop_back();
    d.fixed_line = std::move(fixed);
    if (d.fixed_line == d.source_line) d.fixed_line.clear();
    return d;
  }
  Diagnosis At(std::string_view code, std::size_t k, const Params& p, std::string fixed = {}) const {
    return Make(code, T(k).line, T(k).col, p, std::move(fixed));
  }

  void CollectDeclarations();
  std::optional<std::size_t> FindErrorToken() const;
  std::vector<Open> OpenBlocks(std::size_t upto) const;
  const Decl* Declared(std::string_view up, std::size_t before) const {
    for (const Decl& d : decls_)
      if (d.name == up && d.tok < before) return &d;
    return nullptr;
  }
  std::string Nearest(std::string_view up, std::size_t before) const;

  std::optional<Diagnosis> Swallowed(std::size_t err) const;
  std::optional<Diagnosis> Accents(std::size_t err) const;
  std::optional<Diagnosis> Structure(std::size_t err) const;
  Params OpenParams(const Open& o) const;
  Diagnosis LeftOpen(const Open& o, std::size_t err) const;
  std::optional<Diagnosis> EndOfText(const std::vector<Open>& open, std::size_t err) const;
  std::optional<Diagnosis> Dot(std::size_t err) const;
  std::optional<Diagnosis> Declarations(std::size_t err, const std::vector<Open>& open) const;
  std::optional<Diagnosis> Closer(std::size_t err, const std::vector<Open>& open) const;
  std::optional<Diagnosis> TokenShape(std::size_t err) const;
  std::optional<Diagnosis> BadCharacter(std::size_t err) const;
  std::optional<Diagnosis> AssignmentOrComparison(std::size_t err) const;
  std::optional<Diagnosis> OtherLanguageSign(std::size_t err) const;
  std::optional<Diagnosis> Increment(std::size_t err) const;
  std::string RestOfLine(long line, long col) const;
  Neighbours Around(std::size_t err) const;
  long LineEndColumn(long line) const;
  std::optional<Diagnosis> LineEnd(std::size_t err) const;
  std::optional<Diagnosis> Words(std::size_t err) const;
  std::optional<Diagnosis> CommandForm(std::size_t err) const;
  std::optional<Diagnosis> ItemForm(std::size_t err) const;
  std::optional<Diagnosis> LiteLoop(std::size_t err) const;
  std::string Indent(long line) const;
  std::optional<Diagnosis> Unknown(std::size_t err) const;
  std::optional<Diagnosis> Types(std::size_t err) const;
  template <class Stop>
  std::size_t Until(std::size_t from, std::size_t end, Stop stop) const;
  std::size_t ForParts(std::size_t k, std::size_t b, std::vector<ExprPart>& parts) const;
  std::vector<ExprPart> ExpressionsOf(std::size_t a, std::size_t b) const;
  std::string PartWith(long line, const ExprPart& p, const std::string& expr) const;
  std::optional<Diagnosis> OperationIssue(long line, const ExprPart& p, const Expr& x, const Expr& usual, int uroot) const;
  std::optional<Diagnosis> WrongType(long line, const ExprPart& p, const Expr& x, int root) const;
  std::optional<Diagnosis> RunTime() const;
  std::optional<Diagnosis> WordDiagnosis(std::size_t k, bool at_command) const;
  std::optional<Diagnosis> ForeignWord(std::size_t k, bool at_command, const Foreign& f) const;
  std::optional<Diagnosis> ReservedWordMeant(std::size_t k, bool at_command) const;
  std::optional<Diagnosis> ReservedAsName(std::size_t k) const;
  std::optional<Diagnosis> MisspeltCommand(std::size_t k) const;
  Diagnosis NotFound(std::optional<std::size_t> err) const;

  const Source& s_;
  Dialect d_;
  const Event& e_;
  std::vector<Decl> decls_;
};

}  // namespace diag
