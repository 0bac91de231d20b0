// The causes, found from the tokens up to the point where the interpreter stopped.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>

#include "diag/diag.h"
#include "diag/scan.h"
#include "diag/texts.h"
#include "diag/words.h"

namespace diag {
namespace {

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

// Words of other languages and dialects that learners write, with what this one uses.
struct Foreign {
  std::string_view word;
  std::string_view code;   // row of the diagnosis table
  std::string_view ours;   // what to write instead
};
constexpr std::array<Foreign, 40> kForeign = {{
    {"INICIO", "palavra_inicio", ""},       {"COMECO", "palavra_inicio", ""},
    {"FIM", "palavra_fim", "FIM_ALGORITMO."}, {"FIMALGORITMO", "palavra_fecho", "FIM_ALGORITMO"},
    {"FIMSE", "palavra_fecho", "FIM_SE"},   {"FIMPARA", "palavra_fecho", "FIM_PARA"},
    {"FIMENQUANTO", "palavra_fecho", "FIM_ENQUANTO"}, {"FIMREPITA", "palavra_fecho", "FIM_REPITA"},
    {"FIMDECLARE", "palavra_fecho", "FIM_DECLARE"}, {"ATEQUE", "palavra_fecho", "ATE_QUE"},
    {"ESCREVAL", "palavra_comando", "ESCREVA"}, {"ESCREVER", "palavra_comando", "ESCREVA"},
    {"ESCREVE", "palavra_comando", "ESCREVA"}, {"IMPRIMA", "palavra_comando", "ESCREVA"},
    {"IMPRIMIR", "palavra_comando", "ESCREVA"}, {"PRINT", "palavra_comando", "ESCREVA"},
    {"MOSTRE", "palavra_comando", "ESCREVA"}, {"LER", "palavra_comando", "LEIA"},
    {"LEIAL", "palavra_comando", "LEIA"},   {"READ", "palavra_comando", "LEIA"},
    {"FACA", "palavra_faca", ""},           {"DO", "palavra_faca", ""},
    {"VERDADEIRO", "palavra_logico", ""},   {"FALSO", "palavra_logico", ""},
    {"TRUE", "palavra_logico", ""},         {"FALSE", "palavra_logico", ""},
    {"VAR", "palavra_var", ""},             {"VARIAVEIS", "palavra_var", ""},
    {"CARACTERE", "palavra_tipo", "LITERAL"}, {"CARACTER", "palavra_tipo", "LITERAL"},
    {"STRING", "palavra_tipo", "LITERAL"},  {"TEXTO", "palavra_tipo", "LITERAL"},
    {"CADEIA", "palavra_tipo", "LITERAL"},  {"INT", "palavra_tipo", "NUMERICO"},
    {"FLOAT", "palavra_tipo", "NUMERICO"},  {"BOOLEANO", "palavra_tipo", "LOGICO"},
    {"MOD", "operador_resto", ""},          {"DIV", "operador_divisao", ""},
    {"SENAOSE", "palavra_senao_se", ""},    {"ENTAOSE", "palavra_senao_se", ""},
}};

const Foreign* FindForeign(std::string_view up) {
  for (const Foreign& f : kForeign)
    if (f.word == up) return &f;
  return nullptr;
}

// The type a declaration's type word gives: n numeric, t text, l logical, f file, ? none.
char TypeOfWord(::Token code) {
  switch (code) {
    case NUMERICO: return 'n';
    case LITERAL: return 't';
    case LOGICO: return 'l';
    case ARQUIVO: return 'f';
    default: return '?';
  }
}

std::string TypeName(char t) {
  switch (t) {
    case 'n': return "número";
    case 't': return "texto";
    case 'l': return "valor lógico";
    case 'f': return "arquivo";
    default: return "valor";
  }
}

std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag_prev = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t keep = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag_prev + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag_prev = keep;
    }
  }
  return row[b.size()];
}

bool IsNumberText(std::string_view s) {
  if (s.empty()) return false;
  bool digit = false, point = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '.' && !point) point = true;
    else if ((c == '-' || c == '+') && i == 0) continue;
    else return false;
  }
  return digit;
}

// ---- expressions, typed as the language types them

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

  int Level(std::string_view op) const {
    const bool lang = prec_ == Prec::Language;
    if (op == "+" || op == "-") return lang ? 1 : 5;
    if (op == "*" || op == "/") return lang ? 2 : 6;
    if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") return 4;
    if (op == "OU") return lang ? 5 : 1;
    if (op == "XOR") return lang ? 7 : 1;
    if (op == "E") return lang ? 6 : 2;
    return 0;
  }
  int PrefixLevel(std::string_view op) const {
    if (op == "NEG") return prec_ == Prec::Language ? 3 : 7;
    return prec_ == Prec::Language ? 8 : 3;  // NAO
  }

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
  void Type(int i) {
    Node& n = nodes_[static_cast<std::size_t>(i)];
    if (n.op.empty()) return;
    char a = nodes_[static_cast<std::size_t>(n.l)].type;
    char b = n.r >= 0 ? nodes_[static_cast<std::size_t>(n.r)].type : a;
    if (a == '?' || b == '?') {
      n.type = '?';
      return;
    }
    auto fail = [&](Issue::Kind k) {
      if (issue_.kind == Issue::None) issue_ = {k, i};
      n.type = '?';
    };
    if (n.r >= 0 && a != b) return fail(Issue::Mismatch);
    const std::string& o = n.op;
    if (o == "+") {
      if (a == 'n' || a == 't') n.type = a;
      else fail(Issue::Invalid);
    } else if (o == "-" || o == "*" || o == "/" || o == "NEG") {
      if (a == 'n') n.type = 'n';
      else fail(Issue::Invalid);
    } else if (o == "=" || o == "<>") {
      if (a != 'f') n.type = 'l';
      else fail(Issue::Invalid);
    } else if (o == "<" || o == ">" || o == "<=" || o == ">=") {
      if (a == 'n' || a == 't') n.type = 'l';
      else fail(Issue::Invalid);
    } else {
      if (a == 'l') n.type = 'l';
      else fail(Issue::Invalid);
    }
  }
  int ParsePrefix() {
    if (pos_ >= end_) {
      ok_ = false;
      return -1;
    }
    const Token& t = T(pos_);
    const std::size_t start = pos_;
    if (t.kind == Tk::Sym && t.text == "(") {
      ++pos_;
      int inner = ParseLevel(0);
      if (inner < 0 || pos_ >= end_ || T(pos_).text != ")") {
        ok_ = false;
        return -1;
      }
      ++pos_;
      nodes_[static_cast<std::size_t>(inner)].paren = true;
      nodes_[static_cast<std::size_t>(inner)].from = start;
      nodes_[static_cast<std::size_t>(inner)].to = pos_;
      return inner;
    }
    if ((t.kind == Tk::Sym && t.text == "-") || (t.kind == Tk::Word && t.keyword && t.up == "NAO")) {
      std::string op = t.kind == Tk::Sym ? "NEG" : "NAO";
      ++pos_;
      int operand = ParseLevel(PrefixLevel(op));
      if (operand < 0) return -1;
      Node n;
      n.op = op;
      n.tok = start;
      n.l = operand;
      n.from = start;
      n.to = pos_;
      int i = Add(n);
      Type(i);
      return i;
    }
    if (t.kind == Tk::Int || t.kind == Tk::Real || t.kind == Tk::Str || (t.kind == Tk::Word && !t.keyword)) {
      Node n;
      n.tok = pos_;
      n.from = pos_;
      n.to = pos_ + 1;
      n.type = LeafType(t);
      ++pos_;
      return Add(n);
    }
    ok_ = false;
    return -1;
  }
  int ParseLevel(int min) {
    int left = ParsePrefix();
    if (left < 0) return -1;
    for (;;) {
      std::string op = OpAt(pos_);
      int lvl = Level(op);
      if (lvl == 0 || lvl <= min) break;
      const std::size_t op_tok = pos_;
      ++pos_;
      int right = ParseLevel(lvl);
      if (right < 0) return -1;
      Node n;
      n.op = op;
      n.tok = op_tok;
      n.l = left;
      n.r = right;
      n.from = nodes_[static_cast<std::size_t>(left)].from;
      n.to = nodes_[static_cast<std::size_t>(right)].to;
      left = Add(n);
      Type(left);
      if (lvl == 4 && Level(OpAt(pos_)) == 4) {
        if (issue_.kind == Issue::None) issue_ = {Issue::Chain, left};
        chain_tok_ = pos_;
        ok_ = false;
        return left;
      }
    }
    return left;
  }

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

// Writes the tree back with the parentheses this language needs for the grouping it has.
std::string Expr::Render(int i, int parent_level, bool right) const {
  const Node& n = At(i);
  std::string out;
  int own = 0;
  if (n.op.empty()) {
    out = T(n.tok).text;
  } else if (n.r < 0) {
    // Under the language's levels: what a prefix operator takes as its operand.
    const int lvl = n.op == "NEG" ? 3 : 8;
    std::string operand = Render(n.l, lvl, true);
    out = (n.op == "NEG" ? "-" : "NAO ") + operand;
    own = lvl;
  } else {
    static const std::map<std::string, int> kLang = {{"+", 1}, {"-", 1}, {"*", 2}, {"/", 2}, {"=", 4},
                                                     {"<>", 4}, {"<", 4}, {">", 4}, {"<=", 4}, {">=", 4},
                                                     {"OU", 5}, {"E", 6}, {"XOR", 7}};
    const int lvl = kLang.at(n.op);
    out = Render(n.l, lvl, false) + " " + T(n.tok).text + " " + Render(n.r, lvl, true);
    own = lvl;
  }
  bool wrap = n.paren;
  if (!n.op.empty() && parent_level > 0) {
    if (own < parent_level) wrap = true;
    if (own == parent_level && (right || own == 4)) wrap = true;
    if (n.r < 0 && parent_level > own) wrap = true;
  }
  return wrap ? "(" + out + ")" : out;
}

// ---- the analysis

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
  std::optional<Diagnosis> TokenShape(std::size_t err) const;
  std::optional<Diagnosis> LineEnd(std::size_t err) const;
  std::optional<Diagnosis> Words(std::size_t err) const;
  std::optional<Diagnosis> Unknown(std::size_t err) const;
  std::optional<Diagnosis> Types(std::size_t err) const;
  std::optional<Diagnosis> RunTime() const;
  std::optional<Diagnosis> WordDiagnosis(std::size_t k, bool at_command) const;
  Diagnosis NotFound(std::optional<std::size_t> err) const;

  const Source& s_;
  Dialect d_;
  const Event& e_;
  std::vector<Decl> decls_;
};

void Analysis::CollectDeclarations() {
  bool in = false;
  const auto& tk = s_.tokens;
  for (std::size_t k = 0; k < tk.size(); ++k) {
    if (Kw(k, "DECLARE")) {
      in = true;
      continue;
    }
    if (!in) continue;
    if (Kw(k, "FIM_DECLARE") || tk[k].kind == Tk::End) {
      in = false;
      continue;
    }
    if (!LineStart(k) || tk[k].kind == Tk::Newline) continue;
    std::vector<std::size_t> names;
    std::size_t j = k;
    for (; j < tk.size() && tk[j].kind != Tk::Newline && tk[j].kind != Tk::End; ++j) {
      if (tk[j].kind == Tk::Word && !tk[j].keyword) names.push_back(j);
      else if (tk[j].kind == Tk::Word && tk[j].keyword) break;
    }
    char type = '?';
    std::string word;
    if (j < tk.size() && tk[j].kind == Tk::Word && tk[j].keyword) {
      type = TypeOfWord(tk[j].code);
      word = type == 'n' ? "NUMERICO" : tk[j].up;  // REAL is another spelling of NUMERICO
    }
    for (std::size_t n : names) decls_.push_back({tk[n].up, type, word, tk[n].line, tk[n].col, n});
  }
}

std::optional<std::size_t> Analysis::FindErrorToken() const {
  const auto& tk = s_.tokens;
  const bool at_break = !e_.tem_token || e_.token == "\n";
  if (at_break) {
    // The break after the next-to-last line and the one after the last are reported on the same
    // line: a FIM_ALGORITMO without its dot is the second.
    // The second is taken when its line is plainly unfinished and the first's is not.
    auto unfinished = [&](std::size_t k) {
      if (k == 0) return false;
      const Token& p = tk[k - 1];
      if (p.kind == Tk::Sym && p.text != ")" && p.text != ".") return true;
      if (p.kind == Tk::Word && p.keyword && !EndsLine(p.up)) return true;
      return p.kind == Tk::Word && (k < 2 || tk[k - 2].kind == Tk::Newline) && !p.keyword;
    };
    std::optional<std::size_t> first;
    for (std::size_t k = 0; k < tk.size(); ++k)
      if (tk[k].kind == Tk::Newline && tk[k].reported == e_.linha) {
        if (!first) first = k;
        else if (unfinished(k) && !unfinished(*first)) return k;
      }
    return first;
  }
  if (e_.token.empty()) return tk.size() - 1;
  std::optional<std::size_t> by_text;
  for (std::size_t k = 0; k < tk.size(); ++k) {
    const Token& t = tk[k];
    if (t.kind == Tk::Newline || t.kind == Tk::End) continue;
    const bool on_line = t.reported == e_.linha || t.line == e_.linha;
    if (!on_line) continue;
    if (e_.coluna > 0 && t.col == e_.coluna) return k;
    // Without a column: the first such word (a name is reported where it first stands), the
    // last such sign (the first of two signs is usually the one that was accepted).
    if ((!by_text || t.kind != Tk::Word) && (t.text == e_.token || t.up == Upper(e_.token))) by_text = k;
    // A character the code page lacks reaches the interpreter as "?".
    if (!by_text && e_.token == "?" && t.kind == Tk::Bad && t.text.size() > 1) by_text = k;
  }
  return by_text;
}

std::vector<Open> Analysis::OpenBlocks(std::size_t upto) const {
  std::vector<Open> st;
  for (std::size_t k = 0; k < upto && k < s_.tokens.size(); ++k) {
    const Token& t = T(k);
    if (t.kind != Tk::Word || !t.keyword) continue;
    const std::string& w = t.up;
    if (OpensBlock(w)) {
      st.push_back({w, k, w == "SE" && k > 0 && Kw(k - 1, "SENAO")});
    } else if (!OpenerOf(w).empty() && w != "SENAO") {  // SENAO leaves its SE open
      if (!st.empty()) st.pop_back();
    }
  }
  return st;
}

std::string Analysis::Nearest(std::string_view up, std::size_t before) const {
  std::string best;
  std::size_t best_d = 99;
  std::vector<std::string> tied;
  for (const Decl& d : decls_) {
    if (d.tok >= before) continue;
    std::size_t dist = Distance(up, d.name);
    if (up.size() <= 2 || d.name.size() <= 2) continue;
    std::size_t limit = up.size() <= 4 ? 1 : up.size() <= 7 ? 2 : 3;
    if (dist <= limit && dist < best_d) {
      best_d = dist;
      best = d.name;
      tied = {d.name};
    } else if (dist <= limit && dist == best_d && std::find(tied.begin(), tied.end(), d.name) == tied.end()) {
      tied.push_back(d.name);
    }
  }
  // Names equally near: no guess, all of them.
  if (tied.size() > 1) {
    std::string all;
    for (std::size_t i = 0; i < tied.size(); ++i) all += (i == 0 ? "" : i + 1 == tied.size() ? " ou " : ", ") + tied[i];
    return "|" + all;
  }
  return best;
}

// A string literal or a comment that ran past the line where it began took the text after it.
std::optional<Diagnosis> Analysis::Swallowed(std::size_t err) const {
  const long err_line = T(err).reported;
  if (s_.nul_line > 0 && s_.nul_line <= err_line)
    return Make("caractere_nulo", s_.nul_line, s_.nul_col, {});
  for (std::size_t k = 0; k <= err && k < s_.tokens.size(); ++k) {
    const Token& t = T(k);
    // "" is no empty text: the first quote is a stray sign, the second opens a text.
    if (t.kind == Tk::Bad && t.text == "\"" && k + 1 < s_.tokens.size() && T(k + 1).glued &&
        (T(k + 1).kind == Tk::Str || (T(k + 1).kind == Tk::Bad && T(k + 1).text == "\"")))
      return At("texto_vazio", k, {});
    if (t.kind == Tk::Str && t.end_line > t.line && t.line <= err_line)
      return At("aspa_aberta", k, {{"linha", std::to_string(t.line)}}, Line(t.line) + "\"");
    if (t.kind == Tk::Bad && t.unclosed_quote && k == err)
      return At("aspa_aberta", k, {{"linha", std::to_string(t.line)}}, Line(t.line) + "\"");
  }
  if (s_.comment_open && s_.comment_line <= err_line)
    return Make("comentario_aberto", s_.comment_line, s_.comment_col, {{"linha", std::to_string(s_.comment_line)}});
  return std::nullopt;
}

// A letter with an accent or a cedilla: in a keyword (ENTÃO), in a name (MÉDIA, PREÇO).
std::optional<Diagnosis> Analysis::Accents(std::size_t err) const {
  // The word around the error: the tokens glued to it on its line.
  std::size_t a = err, b = err;
  auto part = [&](std::size_t k) {
    const Token& t = T(k);
    return t.kind == Tk::Word || t.kind == Tk::Int || (t.kind == Tk::Bad && !PlainLetter(t.text).empty());
  };
  if (!part(err)) {
    // An error just after such a word (ENTÃO quoted as ENT, then the rest).
    if (err > 0 && part(err - 1)) a = b = err - 1;
    else return std::nullopt;
  }
  while (a > 0 && T(a).glued && part(a - 1)) --a;
  while (b + 1 < s_.tokens.size() && T(b + 1).glued && part(b + 1)) ++b;
  bool accented = false;
  std::string plain;
  for (std::size_t k = a; k <= b; ++k) {
    if (T(k).kind == Tk::Bad) {
      accented = true;
      plain += PlainLetter(T(k).text);
    } else {
      plain += Upper(T(k).text);
    }
  }
  if (!accented) return std::nullopt;
  std::size_t bad = a;
  while (T(bad).kind != Tk::Bad) ++bad;
  const long line = T(a).line;
  std::string written;
  for (std::size_t k = a; k <= b; ++k) written += T(k).text;
  std::string fixed = Replace(line, T(a).col, T(b).end_col + 1, AsWritten(written, plain));
  Params p = {{"palavra", Upper(written)}, {"certa", plain}};
  if (const Foreign* f = FindForeign(plain); f != nullptr) {
    // FAÇA and the like: the word itself is the mistake.
    std::string instead = f->code == std::string_view("palavra_faca") ? std::string() : std::string(f->ours);
    return Make(f->code, line, T(a).col, {{"palavra", p[0].second}, {"certa", std::string(f->ours)}},
                f->code == std::string_view("palavra_inicio") ? std::string()
                                                               : Replace(line, T(a).col, T(b).end_col + 1, instead));
  }
  if (plain == "ATE" && T(b + 1).kind == Tk::Word && T(b + 1).up == "QUE")
    return Make("palavra_fecho", line, T(a).col, {{"palavra", p[0].second + " " + Upper(T(b + 1).text)}, {"certa", "ATE_QUE"}},
                Replace(line, T(a).col, T(b + 1).end_col + 1, AsWritten(written, "ATE_QUE")));
  if (IsKeyword(plain, d_)) return Make("acento_palavra", line, T(bad).col, p, fixed);
  return Make("acento_nome", line, T(bad).col, p, fixed);
}

std::optional<Diagnosis> Analysis::Structure(std::size_t err) const {
  const Token& t = T(err);
  std::vector<Open> open = OpenBlocks(err);
  auto open_params = [&](const Open& o) {
    Params p = {{"bloco", o.word}, {"linha", std::to_string(T(o.tok).line)},
                {"fim", o.word == "REPITA" ? std::string("ATE_QUE (ou FIM_REPITA)") : std::string(CloserOf(o.word))}};
    return p;
  };
  auto left_open = [&](const Open& o) -> Diagnosis {
    if (o.after_senao) {
      std::size_t senao = o.tok - 1;
      return At("senao_se", senao, {{"linha", std::to_string(T(senao).line)}});
    }
    if (o.word == "DECLARE") return At("declare_aberto", o.tok, open_params(o));
    if (o.word == "SE")
      for (std::size_t k = o.tok + 1; k + 1 < err; ++k)
        if (Kw(k, "SENAO") && Kw(k + 1, "SE")) return At("senao_se", k, {{"linha", std::to_string(T(k).line)}});
    return At("bloco_aberto", o.tok, open_params(o));
  };
  const bool is_word = t.kind == Tk::Word && t.keyword;
  const std::string w = is_word ? t.up : std::string();

  // The end of the program while a block is still open.
  if (w == "FIM_ALGORITMO" && LineStart(err) && !open.empty()) return left_open(open.back());
  if (t.kind == Tk::End) {
    if (!open.empty()) return left_open(open.back());
    // FIM_ALGORITMO present but without its dot.
    for (std::size_t k = s_.tokens.size(); k-- > 0;)
      if (Kw(k, "FIM_ALGORITMO")) {
        if (!Sym(k + 1, ".")) return At("falta_ponto", k, {}, ReplaceToken(k, T(k).text + "."));
        break;
      }
    return Make("falta_fim_algoritmo", static_cast<long>(s_.lines.size()), 0, {});
  }
  if (t.kind == Tk::Newline && err > 0 && Kw(err - 1, "FIM_ALGORITMO"))
    return At("falta_ponto", err - 1, {}, ReplaceToken(err - 1, T(err - 1).text + "."));
  if (Sym(err, "..") && err > 0 && Kw(err - 1, "FIM_ALGORITMO"))
    return At("ponto_duplo", err, {}, ReplaceToken(err, "."));
  if (Sym(err, ".") && !(err > 0 && Kw(err - 1, "FIM_ALGORITMO"))) {
    if (err > 0 && T(err - 1).kind == Tk::Int && err + 1 < s_.tokens.size() && T(err + 1).kind == Tk::Int)
      return std::nullopt;
    if (err + 1 < s_.tokens.size() && T(err + 1).kind == Tk::Int && T(err + 1).glued)
      return At("numero_ponto", err, {{"numero", "0." + T(err + 1).text}},
                Replace(t.line, t.col, T(err + 1).end_col + 1, "0." + T(err + 1).text));
    if (err > 0 && T(err - 1).kind == Tk::Int && t.glued)
      return At("numero_ponto", err, {{"numero", T(err - 1).text}},
                Replace(t.line, T(err - 1).col, t.end_col + 1, T(err - 1).text));
    return At("ponto_fora", err, {}, ReplaceToken(err, ""));
  }
  // A first line that is not ALGORITMO.
  if (err == 0 || (t.kind == Tk::Newline && err == 0)) {
    if (t.kind == Tk::Newline) return Make("antes_algoritmo", 1, 1, {});
    if (!Kw(0, "ALGORITMO")) return At("falta_algoritmo", 0, {});
  }
  if (w == "ALGORITMO" && err > 0) return At("algoritmo_repetido", err, {});
  if (w == "DECLARE" && !open.empty() && open.back().word != "DECLARE")
    return At("declare_no_bloco", err, {{"bloco", open.back().word}, {"linha", std::to_string(T(open.back().tok).line)}});
  if (w == "DECLARE" && !LineStart(err)) return At("declare_linha", err, {});
  if (w == "FIM_DECLARE" && err > 0 && T(err - 1).kind == Tk::Newline && !open.empty() &&
      open.back().word == "DECLARE" && T(err - 2).kind != Tk::Newline && Kw(err - 2, "DECLARE"))
    return At("declare_vazio", err, {});

  // A command inside a DECLARE block: the block was not closed.
  if (!open.empty() && open.back().word == "DECLARE") {
    std::size_t k = err;
    while (k > 0 && T(k - 1).kind != Tk::Newline) --k;
    bool typed = false;  // a type on the line: it is a declaration, wrong in some other way
    for (std::size_t m = k; m < s_.tokens.size() && T(m).kind != Tk::Newline && T(m).kind != Tk::End; ++m)
      if (T(m).keyword && TypeOfWord(T(m).code) != '?') typed = true;
    const bool command = !typed && !Sym(k + 1, ",") &&
                         ((T(k).kind == Tk::Word && !T(k).keyword && Sym(k + 1, "<-")) ||
                          (T(k).keyword && IsCommandWord(T(k).up)) || Kw(k, "FIM_ALGORITMO"));
    if (command) return left_open(open.back());
  }
  const std::string opener(OpenerOf(w));
  if (opener.empty()) return std::nullopt;
  // Closing words begin a line; FIM_SE may follow ENTAO at once.
  if (!LineStart(err) && !(w == "FIM_SE" && Kw(err - 1, "ENTAO"))) {
    std::string head = Replace(t.line, t.col, static_cast<long>(CodePoints(Line(t.line)).size()) + 1, "");
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
    std::string indent;
    for (char c : Line(t.line)) {
      if (c != ' ' && c != '\t') break;
      indent += c;
    }
    return At("fecho_mesma_linha", err, {{"palavra", w}}, head + "\n" + indent + t.text);
  }
  std::size_t match = open.size();
  for (std::size_t i = open.size(); i-- > 0;)
    if (open[i].word == opener) {
      match = i;
      break;
    }
  if (match == open.size()) {
    if (w == "ATE_QUE" && !open.empty() && open.back().word == "ENQUANTO")
      return At("ate_que_enquanto", err, open_params(open.back()));
    if (w == "ATE_QUE") return At("ate_que_sem_repita", err, {});
    if (w == "SENAO") return At("senao_sem_se", err, {});
    if (!open.empty())
      return At("fecho_trocado", err, {{"palavra", w}, {"bloco", open.back().word},
                                       {"linha", std::to_string(T(open.back().tok).line)},
                                       {"fim", std::string(CloserOf(open.back().word))}},
                ReplaceToken(err, CloserOf(open.back().word)));
    return At("fecho_sobrando", err, {{"palavra", w}, {"bloco", opener}});
  }
  if (match + 1 < open.size()) return left_open(open.back());
  if (w == "SENAO") {
    // The SE on top already had its SENAO.
    for (std::size_t k = open.back().tok; k < err; ++k)
      if (Kw(k, "SENAO")) return At("senao_duplo", err, {{"linha", std::to_string(T(k).line)}});
  }
  return std::nullopt;
}

// Operators and signs of other languages, decimal commas, quotes of word processors.
std::optional<Diagnosis> Analysis::TokenShape(std::size_t err) const {
  const Token& t = T(err);
  const Token& next = T(err + 1);
  const bool has_prev = err > 0;
  const Token& prev = T(has_prev ? err - 1 : 0);
  const long line = t.line;
  if (t.kind == Tk::Bad) {
    const std::string& c = t.text;
    if (c == "\xE2\x80\x9C" || c == "\xE2\x80\x9D" || c == "\xE2\x80\x9E" || c == "\xC2\xAB" || c == "\xC2\xBB" ||
        c == "\xE2\x80\x98" || c == "\xE2\x80\x99") {
      std::string fixed;
      for (const std::string& cp : CodePoints(Line(line))) {
        if (cp == "\xE2\x80\x9C" || cp == "\xE2\x80\x9D" || cp == "\xE2\x80\x9E" || cp == "\xC2\xAB" ||
            cp == "\xC2\xBB")
          fixed += '"';
        else if (cp == "\xE2\x80\x98" || cp == "\xE2\x80\x99")
          fixed += '"';
        else
          fixed += cp;
      }
      return At("aspas_curvas", err, {{"aspa", c}}, fixed);
    }
    if (c == "'") {
      std::string fixed = Line(line);
      std::replace(fixed.begin(), fixed.end(), '\'', '"');
      return At("aspas_simples", err, {}, fixed);
    }
    if (c == "#") {
      std::vector<std::string> cps = CodePoints(Line(line));
      std::string rest;
      for (std::size_t i = static_cast<std::size_t>(t.col); i < cps.size(); ++i) rest += cps[i];
      while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      return At("comentario_cerquilha", err, {},
                Replace(line, t.col, static_cast<long>(cps.size()) + 1, "{ " + rest + " }"));
    }
    if (c == "!" && Sym(err + 1, "=") && next.glued) return At("diferente", err, {}, Replace(line, t.col, next.end_col + 1, "<>"));
    if (c == "%") return At("operador_resto", err, {});
    if (c == "&" || c == "|") return At("operador_logico", err, {{"sinal", c}, {"certo", c == "&" ? "E" : "OU"}});
    if (c == "}") return At("chave_sobrando", err, {});
    if (c == "\"") return std::nullopt;
    if (!PlainLetter(c).empty()) return std::nullopt;
    return At("caractere_estranho", err, {{"sinal", c}}, std::string());
  }
  if (t.kind != Tk::Sym) return std::nullopt;
  const std::string& s = t.text;
  if (s == ":" && Sym(err + 1, "=") && next.glued)
    return At("atribuicao_igual", err, {{"sinal", ":="}}, Replace(line, t.col, next.end_col + 1, "<-"));
  if (s == ":" && has_prev)
    return At("dois_pontos", err, {}, Replace(line, prev.end_col + 1, t.end_col + 1, ""));
  if (s == "=" && has_prev && prev.kind == Tk::Sym && prev.text == "=" && t.glued)
    return At("igual_duplo", err - 1, {}, Replace(line, prev.col, t.end_col + 1, "="));
  if (s == "=" && has_prev && prev.kind == Tk::Word && !prev.keyword && (LineStart(err - 1) || Kw(err - 2, "PARA"))) {
    if (Kw(err - 2, "PARA")) return At("para_igual", err, {}, ReplaceToken(err, "DE"));
    return At("atribuicao_igual", err, {{"sinal", "="}}, ReplaceToken(err, "<-"));
  }
  if (s == "<-" && Kw(err - 2, "PARA")) return At("para_igual", err, {}, ReplaceToken(err, "DE"));
  if ((s == ">" || s == "<") && has_prev && prev.kind == Tk::Sym && prev.text == "=" && t.glued)
    return At("comparacao_invertida", err - 1, {{"certo", s + "="}}, Replace(line, prev.col, t.end_col + 1, s + "="));
  if (s == "=" && has_prev && prev.kind == Tk::Sym && (prev.text == "<=" || prev.text == ">=" || prev.text == "<>") &&
      t.glued)
    return At("igual_duplo", err - 1, {}, Replace(line, prev.col, t.end_col + 1, prev.text));
  if (s == "**" || s == "^") return At("potencia", err, {{"sinal", s}});
  if (s == "+" && Sym(err + 1, "+") && next.glued) {
    std::string name = has_prev && prev.kind == Tk::Word ? prev.text : "X";
    return At("mais_mais", err, {{"nome", Upper(name)}},
              has_prev && prev.kind == Tk::Word ? Replace(line, prev.col, next.end_col + 1, name + " <- " + name + " + 1")
                                                 : std::string());
  }
  if (s == "+" && has_prev && prev.kind == Tk::Sym && prev.text == "+" && t.glued && err > 1 &&
      T(err - 2).kind == Tk::Word) {
    const Token& name = T(err - 2);
    return At("mais_mais", err - 1, {{"nome", Upper(name.text)}},
              Replace(line, name.col, t.end_col + 1, name.text + " <- " + name.text + " + 1"));
  }
  if ((s == "+" || s == "-" || s == "*" || s == "/") && Sym(err + 1, "=") && next.glued && has_prev &&
      prev.kind == Tk::Word) {
    // X += 2: the right side is the rest of the line.
    std::vector<std::string> cps = CodePoints(Line(line));
    std::string rest;
    for (std::size_t i = static_cast<std::size_t>(next.end_col); i < cps.size(); ++i) rest += cps[i];
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    std::string name = prev.text;
    return At("atribuicao_composta", err, {{"sinal", s + "="}, {"nome", Upper(name)}},
              Replace(line, prev.col, static_cast<long>(cps.size()) + 1, name + " <- " + name + " " + s + " " + rest));
  }
  if (s == "/" && Sym(err + 1, "/") && next.glued) {
    std::vector<std::string> cps = CodePoints(Line(line));
    std::string rest;
    for (std::size_t i = static_cast<std::size_t>(next.end_col); i < cps.size(); ++i) rest += cps[i];
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return At("comentario_barras", err, {}, Replace(line, t.col, static_cast<long>(cps.size()) + 1, "{ " + rest + " }"));
  }
  if (s == "/" && has_prev && prev.kind == Tk::Sym && prev.text == "/" && t.glued) {
    std::vector<std::string> cps = CodePoints(Line(line));
    std::string rest;
    for (std::size_t i = static_cast<std::size_t>(t.end_col); i < cps.size(); ++i) rest += cps[i];
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return At("comentario_barras", err - 1, {},
              Replace(line, prev.col, static_cast<long>(cps.size()) + 1, "{ " + rest + " }"));
  }
  if (s == "," && has_prev && (prev.kind == Tk::Int || prev.kind == Tk::Real) && next.kind == Tk::Int && t.glued &&
      next.glued) {
    std::string number = prev.text + "." + next.text;
    return At("virgula_decimal", err, {{"escrito", prev.text + "," + next.text}, {"numero", number}},
              Replace(line, prev.col, next.end_col + 1, number));
  }
  if (s == ";") {
    if (next.kind == Tk::Newline || next.kind == Tk::End)
      return At("ponto_virgula", err, {}, ReplaceToken(err, ""));
    return At("ponto_virgula_meio", err, {});
  }
  if (s == "->" && has_prev && prev.kind == Tk::Word && LineStart(err - 1))
    return At("seta", err, {}, ReplaceToken(err, "<-"));
  // <- inside a condition: the comparison with a negative number needs a blank.
  if (s == "<-" && !(has_prev && prev.kind == Tk::Word && LineStart(err - 1))) {
    std::size_t m = err;
    while (m > 0 && T(m - 1).kind != Tk::Newline) --m;
    if (Kw(m, "SE") || Kw(m, "ENQUANTO") || Kw(m, "ATE_QUE"))
      return At("seta_na_condicao", err, {},
                Replace(line, has_prev ? prev.end_col + 1 : t.col, t.end_col + 1, " < -"));
  }
  if (s == "[" || s == "]") {
    if (has_prev && Kw(err - 1, "LITERAL")) return std::nullopt;
    return At("colchete", err, {});
  }
  return std::nullopt;
}

// The line ended too soon: a list that ends in a comma, a command without its items.
std::optional<Diagnosis> Analysis::LineEnd(std::size_t err) const {
  const Token& t = T(err);
  if ((t.kind != Tk::Newline && t.kind != Tk::End) || err == 0) return std::nullopt;
  const Token& prev = T(err - 1);
  if (prev.kind == Tk::Sym && prev.text == ",")
    return At("virgula_sobrando", err - 1, {}, ReplaceToken(err - 1, ""));
  if (prev.kind == Tk::Word && prev.keyword && (prev.up == "ESCREVA" || prev.up == "LEIA"))
    return At("comando_sem_itens", err - 1, {{"palavra", prev.up}});
  if (prev.kind == Tk::Sym && (prev.text == "+" || prev.text == "-" || prev.text == "*" || prev.text == "/" ||
                               prev.text == "<-" || prev.text == "=" || prev.text == "<" || prev.text == ">"))
    return At("falta_operando", err - 1, {{"sinal", prev.text}});
  return std::nullopt;
}

// One word at the error (or the command word of the error's line).
std::optional<Diagnosis> Analysis::WordDiagnosis(std::size_t k, bool at_command) const {
  const Token& t = T(k);
  if (t.kind != Tk::Word) return std::nullopt;
  const std::string& up = t.up;
  if (const Foreign* f = FindForeign(up); f != nullptr && !(t.keyword)) {
    if (Declared(up, k) != nullptr) return std::nullopt;
    const std::string_view code = f->code;
    const bool line_start = LineStart(k);
    const bool after_operand = k > 0 && !LineStart(k) &&
                               (T(k - 1).kind == Tk::Word || T(k - 1).kind == Tk::Int || T(k - 1).kind == Tk::Real ||
                                Sym(k - 1, ")"));
    const bool after_names = k > 0 && T(k - 1).kind == Tk::Word && !T(k - 1).keyword && !line_start;
    if ((code == "palavra_inicio" || code == "palavra_fim" || code == "palavra_var") && !line_start) return std::nullopt;
    if ((code == "palavra_comando" || code == "palavra_fecho" || code == "palavra_senao_se") && !at_command)
      return std::nullopt;
    if (code == "palavra_tipo" && !after_names) return std::nullopt;
    if ((code == "operador_resto" || code == "operador_divisao") && !after_operand) return std::nullopt;
    if (code == "palavra_faca") {
      std::size_t m = k;
      while (m > 0 && T(m - 1).kind != Tk::Newline) --m;
      if (!Kw(m, "ENQUANTO") && !Kw(m, "PARA") && !(T(m).kind == Tk::Word && T(m).up == "PARA")) return std::nullopt;
    }
    std::string fixed;
    if (!f->ours.empty()) fixed = ReplaceToken(k, f->ours);
    if (f->code == "palavra_inicio") fixed.clear();
    if (f->code == "palavra_faca") fixed = ReplaceToken(k, "");
    if (f->code == "palavra_fim") {
      std::size_t e = k + 1;
      fixed = Replace(t.line, t.col, Sym(e, ".") ? T(e).end_col + 1 : t.end_col + 1, "FIM_ALGORITMO.");
    }
    if (f->code == "palavra_logico") {
      bool truth = up == "VERDADEIRO" || up == "TRUE";
      fixed = ReplaceToken(k, truth ? "1 = 1" : "1 = 0");
      return At("palavra_logico", k, {{"palavra", up}, {"expr", truth ? "1 = 1" : "1 = 0"}}, fixed);
    }
    return At(f->code, k, {{"palavra", up}, {"certa", std::string(f->ours)}}, fixed);
  }
  if (t.keyword) {
    if (up == "INTEIRO" || up == "BYTE" || up == "UBYTE" || up == "WORD" || up == "UWORD")
      if (k > 0 && T(k - 1).kind == Tk::Word && !LineStart(k))
        return At("tipo_inteiro", k, {{"palavra", up}}, ReplaceToken(k, "NUMERICO"));
    if (up == "LETRA" && k > 0 && T(k - 1).kind == Tk::Word && !T(k - 1).keyword && !LineStart(k))
      return At("palavra_tipo", k, {{"palavra", up}, {"certa", "LITERAL"}}, ReplaceToken(k, "LITERAL"));
    if (up == "SENAO_SE") return At("palavra_senao_se", k, {{"palavra", up}});
    if (up == "ATE" && LineStart(k) && T(k + 1).kind == Tk::Word && T(k + 1).up == "QUE")
      return At("ate_sem_que", k, {}, Replace(t.line, t.col, T(k + 1).end_col + 1, AsWritten(t.text, "ATE_QUE")));
    if (up == "ATE" && LineStart(k) && !Sym(k + 1, ",") && !Sym(k + 1, "<-") && !Kw(k + 1, "NUMERICO"))
      return At("ate_sem_que", k, {}, ReplaceToken(k, "ATE_QUE"));
    if (up == "PASSO" && LineStart(k)) return At("passo_linha", k, {});
    if (up == "ENTAO" && !at_command) {
      std::vector<Open> open = OpenBlocks(k);
      (void)open;
      return At("entao_sem_se", k, {});
    }
    if ((up == "ABS" || up == "TRUNCA" || up == "ARREDONDA" || up == "EXP" || up == "LN" || up == "LOG" ||
         up == "SINAL" || up == "QUOCIENTE" || up == "RESTO") && Sym(k + 1, "("))
      return At("funcao", k, {{"palavra", up}});
    if (up == "FUNCAO" || up == "SUB_ROTINA" || up == "FIM_FUNCAO" || up == "FIM_SUBROTINA")
      return At("sub_rotina", k, {{"palavra", up}});
    if (up == "ESCRITA" || up == "LEITURA")
      if (LineStart(k)) return At("palavra_comando", k, {{"palavra", up}, {"certa", up == "ESCRITA" ? "ESCREVA" : "LEIA"}},
                                  ReplaceToken(k, up == "ESCRITA" ? "ESCREVA" : "LEIA"));
    if (up == "RESTO" || up == "QUOCIENTE")
      if (k > 0 && (T(k - 1).kind == Tk::Word || T(k - 1).kind == Tk::Int || T(k - 1).kind == Tk::Real ||
                    Sym(k - 1, ")")) && !Kw(k - 1, "LEIA") && !Sym(k + 1, "<-") && !Sym(k + 1, ","))
        return At("operador_resto", k, {});
    // A reserved word where a name stands: in a declaration, before <-, in LEIA, as an operand.
    bool name_place = Sym(k + 1, "<-") || Sym(k + 1, ",") || (k > 0 && (Sym(k - 1, ",") || Kw(k - 1, "LEIA"))) ||
                      (k > 0 && (Kw(k - 1, "PARA") || Sym(k - 1, "<-")));
    std::vector<Open> open = OpenBlocks(k);
    const bool in_declare = !open.empty() && open.back().word == "DECLARE";
    const bool structural = BeginsLine(up);
    if (in_declare && LineStart(k) && !structural) name_place = true;
    if (structural && !Sym(k + 1, "<-") && !Sym(k + 1, ",") && !(k > 0 && Sym(k - 1, ","))) name_place = false;
    if (IsUnusedKeyword(up) || name_place) {
      if (name_place || IsUnusedKeyword(up)) {
        std::string other = up + "1";
        return At(IsUnusedKeyword(up) ? "reservada_sem_uso" : "reservada_nome", k, {{"palavra", up}, {"outro", other}},
                  name_place ? ReplaceToken(k, other) : std::string());
      }
    }
    return std::nullopt;
  }
  // An ordinary word where a command begins: a command of another language, a misspelled keyword.
  if (at_command) {
    std::string best;
    std::size_t best_d = 99;
    for (std::string_view c : WordsAfterBreak(d_)) {
      std::size_t dist = Distance(up, c);
      std::string squeezed;
      for (char ch : std::string(c))
        if (ch != '_') squeezed += ch;
      if (squeezed == up) dist = 1;
      if (dist < best_d) best_d = dist, best = std::string(c);
    }
    const std::size_t limit = up.size() <= 4 ? 1 : 2;
    if (best_d <= limit && !Sym(k + 1, "<-") && Declared(up, k) == nullptr)
      return At("comando_errado", k, {{"palavra", up}, {"certa", best}}, ReplaceToken(k, best));
  }
  return std::nullopt;
}

std::optional<Diagnosis> Analysis::Words(std::size_t err) const {
  const Token& t = T(err);
  std::size_t first = err;
  while (first > 0 && T(first - 1).kind != Tk::Newline) --first;
  // FIM SE, FIM PARA: the closing word is one word with _.
  if (err > 0 && T(err - 1).kind == Tk::Word && T(err - 1).up == "FIM" && t.kind == Tk::Word && t.glued == false &&
      (t.up == "SE" || t.up == "PARA" || t.up == "ENQUANTO" || t.up == "REPITA" || t.up == "ALGORITMO" ||
       t.up == "DECLARE")) {
    const Token& f = T(err - 1);
    const std::string word = "FIM_" + t.up;
    std::string fixed = Replace(t.line, f.col, t.end_col + 1, AsWritten(f.text, word));
    return At("palavra_fecho", err - 1, {{"palavra", f.up + " " + t.up}, {"certa", word}}, fixed);
  }
  // PARA I ATE 10: the start value is missing.
  if (Kw(err, "ATE") && err >= 2 && T(err - 1).kind == Tk::Word && Kw(err - 2, "PARA"))
    return At("para_sem_de", err, {});
  // LEIA "Digite: ", X: the question is written by ESCREVA, LEIA takes only names.
  if (err > 0 && Kw(err - 1, "LEIA") && t.kind == Tk::Str) {
    std::string indent;
    for (char c : Line(t.line)) {
      if (c != ' ' && c != '\t') break;
      indent += c;
    }
    std::string fixed;
    if (Sym(err + 1, ",")) {
      std::vector<std::string> cps = CodePoints(Line(t.line));
      std::string rest;
      for (std::size_t i = static_cast<std::size_t>(T(err + 1).end_col); i < cps.size(); ++i) rest += cps[i];
      while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      fixed = indent + AsWritten(T(err - 1).text, "ESCREVA") + " " + t.text + "\n" + indent + T(err - 1).text + " " + rest;
    }
    return At("leia_texto", err, {}, fixed);
  }
  // LEIA (X): the names of LEIA go without parentheses.
  if (Sym(err, "(") && err > 0 && Kw(err - 1, "LEIA")) {
    std::size_t close = err;
    while (close < s_.tokens.size() && !Sym(close, ")") && T(close).kind != Tk::Newline) ++close;
    std::string fixed;
    if (Sym(close, ")")) {
      std::string inner;
      for (std::size_t m = err + 1; m < close; ++m) inner += (m > err + 1 && !T(m).glued ? " " : "") + T(m).text;
      fixed = Replace(t.line, t.col, T(close).end_col + 1, (t.glued ? " " : "") + inner);
    }
    return At("leia_parenteses", err, {}, fixed);
  }
  // SE without ENTAO, with the command on the same line.
  if (Kw(first, "SE") && err > first + 1 && LineStart(first)) {
    bool then = false;
    for (std::size_t m = first; m < err; ++m) then = then || Kw(m, "ENTAO");
    if (!then && (t.kind == Tk::Word && t.keyword && (t.up == "ESCREVA" || t.up == "LEIA" || t.up == "SE")))
      return At("falta_entao", err, {{"linha", std::to_string(t.line)}},
                Replace(t.line, T(err - 1).end_col + 1, T(err - 1).end_col + 1, " " + AsWritten(T(first).text, "ENTAO")));
  }
  // A name that begins with a digit.
  if (t.kind == Tk::Int && T(err + 1).kind == Tk::Word && T(err + 1).glued) {
    std::vector<Open> open = OpenBlocks(err);
    if ((!open.empty() && open.back().word == "DECLARE") || Sym(err + 2, "<-") || Kw(err - 1, "LEIA"))
      return At("nome_numero", err, {{"nome", t.text + T(err + 1).up}});
  }
  // DECLARE X NUMERICO on one line.
  if (err > 0 && Kw(err - 1, "DECLARE") && LineStart(err - 1) && t.kind != Tk::Newline) {
    std::string indent = "  ";
    std::string rest;
    std::vector<std::string> cps = CodePoints(Line(t.line));
    for (std::size_t i = static_cast<std::size_t>(t.col - 1); i < cps.size(); ++i) rest += cps[i];
    return At("declare_linha", err - 1, {}, AsWritten(T(err - 1).text, "DECLARE") + "\n" + indent + rest);
  }
  // ALGORITMO CALCULO DE MEDIA: the name is one word.
  if (Kw(first, "ALGORITMO") && first == 0 && err >= 2) {
    std::string joined;
    std::size_t m = first + 1;
    for (; m < s_.tokens.size() && T(m).kind != Tk::Newline && T(m).kind != Tk::End; ++m)
      joined += (joined.empty() ? "" : "_") + T(m).text;
    return At("nome_algoritmo", err, {{"certo", Upper(joined)}},
              Replace(t.line, T(first + 1).col, T(m - 1).end_col + 1, joined));
  }
  // Two items of ESCREVA or LEIA side by side, without the comma between them.
  if ((Kw(first, "ESCREVA") || Kw(first, "LEIA")) && err > first + 1 && !t.glued) {
    const Token& p = T(err - 1);
    const bool ends = p.kind == Tk::Str || p.kind == Tk::Int || p.kind == Tk::Real || Sym(err - 1, ")") ||
                      (p.kind == Tk::Word && !p.keyword);
    const bool starts = t.kind == Tk::Str || t.kind == Tk::Int || t.kind == Tk::Real || Sym(err, "(") ||
                        (t.kind == Tk::Word && !t.keyword);
    if (ends && starts)
      return At("falta_virgula", err, {{"comando", T(first).up}}, Replace(t.line, p.end_col + 1, p.end_col + 1, ","));
  }
  // The lite dialect has no ENQUANTO nor PARA.
  if (d_ == Dialect::Lite && t.kind == Tk::Word) {
    if (t.up == "ENQUANTO" || t.up == "FIM_ENQUANTO") return At("lite_sem_laco", err, {{"palavra", t.up}});
    if (err > 0 && T(err - 1).kind == Tk::Word && (T(err - 1).up == "PARA" || T(err - 1).up == "FIM_PARA") &&
        LineStart(err - 1))
      return At("lite_sem_laco", err - 1, {{"palavra", T(err - 1).up}});
    if ((t.up == "PARA" || t.up == "FIM_PARA") && LineStart(err)) return At("lite_sem_laco", err, {{"palavra", t.up}});
  }
  if (auto d = WordDiagnosis(err, LineStart(err))) return d;
  // The word before: a command of another language is noticed at the token after it.
  if (err > 0 && T(err - 1).kind == Tk::Word) {
    const bool cmd = LineStart(err - 1) || Kw(err - 2, "ENTAO") || Kw(err - 2, "SENAO");
    if (cmd || FindForeign(T(err - 1).up) != nullptr)
      if (auto d = WordDiagnosis(err - 1, cmd)) return d;
  }
  // FACA, DO at the end of a loop header: the word was taken as a command of the body.
  for (std::size_t k = err; k > 0 && T(k - 1).kind != Tk::Newline; --k)
    if (T(k - 1).kind == Tk::Word && !T(k - 1).keyword && FindForeign(T(k - 1).up) != nullptr &&
        FindForeign(T(k - 1).up)->code == std::string_view("palavra_faca"))
      return WordDiagnosis(k - 1, false);
  // SE without ENTAO: the command on the next line is the error.
  if (LineStart(err) && err > 1) {
    std::size_t k = err - 1;
    while (k > 0 && T(k - 1).kind != Tk::Newline) --k;
    if (Kw(k, "SE") && !Kw(err - 2, "ENTAO")) {
      std::string fixed = Line(T(k).line);
      while (!fixed.empty() && (fixed.back() == ' ' || fixed.back() == '\t')) fixed.pop_back();
      return At("falta_entao", k, {{"linha", std::to_string(T(k).line)}}, fixed + " ENTAO");
    }
  }
  if (Kw(err, "ENTAO") && err > 0) {
    std::size_t k = err;
    while (k > 0 && T(k - 1).kind != Tk::Newline) --k;
    if (Kw(k, "ENQUANTO") || Kw(k, "PARA")) return At("entao_no_laco", err, {{"bloco", T(k).up}}, ReplaceToken(err, ""));
  }
  return std::nullopt;
}

std::optional<Diagnosis> Analysis::Unknown(std::size_t err) const {
  // The name: the quoted token, or on a line reported without one, its first unknown name.
  std::optional<std::size_t> name;
  if (T(err).kind == Tk::Word && !T(err).keyword && Declared(T(err).up, err) == nullptr) name = err;
  if (!name) {
    std::size_t k = err;
    while (k > 0 && T(k - 1).kind != Tk::Newline) --k;
    for (; k <= err; ++k)
      if (T(k).kind == Tk::Word && !T(k).keyword && Declared(T(k).up, k) == nullptr &&
          !(k + 1 < s_.tokens.size() && false)) {
        name = k;
        break;
      }
  }
  if (!name) return std::nullopt;
  const std::size_t k = *name;
  const Token& t = T(k);
  if (auto d = Accents(k)) return d;
  if (auto d = WordDiagnosis(k, false)) return d;
  // SQRT(X), RAIZ(X): a function call; the language has none.
  if (Sym(k + 1, "(") && T(k + 1).glued) return At("funcao", k, {{"palavra", t.up}});
  for (const Decl& d : decls_)
    if (d.name == t.up && d.tok > k)
      return At("declarado_depois", k, {{"nome", t.up}, {"linha", std::to_string(d.line)}});
  // A text without quotes: ESCREVA Bom dia
  if (k > 0 && Kw(k - 1, "ESCREVA") && T(k + 1).kind == Tk::Word && !T(k + 1).keyword &&
      Declared(T(k + 1).up, k) == nullptr) {
    std::size_t e = k;
    while (e + 1 < s_.tokens.size() && T(e + 1).kind != Tk::Newline && T(e + 1).kind != Tk::End) ++e;
    std::vector<std::string> cps = CodePoints(Line(t.line));
    std::string text;
    for (long c = t.col; c <= T(e).end_col && c <= static_cast<long>(cps.size()); ++c) text += cps[static_cast<std::size_t>(c - 1)];
    return At("texto_sem_aspas", k, {}, Replace(t.line, t.col, T(e).end_col + 1, "\"" + text + "\""));
  }
  std::string near = Nearest(t.up, k);
  if (!near.empty() && near[0] == '|')
    return At("nome_parecido_varios", k, {{"nome", t.up}, {"nomes", near.substr(1)}});
  if (!near.empty()) return At("nome_parecido", k, {{"nome", t.up}, {"certo", near}}, ReplaceToken(k, near));
  std::string type = "NUMERICO";
  if (k > 0 && Sym(k + 1, "<-") && T(k + 2).kind == Tk::Str) type = "LITERAL";
  return At("nao_declarado", k, {{"nome", t.up}, {"tipo", type}});
}

// Describes one operand for a sentence: X (NUMERICO), o texto "18", o número 5, A + 1 (número).
std::string Describe(const Expr& x, int i, const std::vector<Decl>& decls, const Source& s) {
  const Node& n = x.At(i);
  if (n.op.empty()) {
    const Token& t = s.tokens[n.tok];
    if (t.kind == Tk::Str) return "o texto " + t.text;
    if (t.kind == Tk::Int || t.kind == Tk::Real) return "o número " + t.text;
    for (const Decl& d : decls)
      if (d.name == t.up) return t.up + " (" + d.type_word + ")";
    return t.up;
  }
  return x.Render(i) + " (" + TypeName(n.type) + ")";
}

std::optional<Diagnosis> Analysis::Types(std::size_t err) const {
  // The command of the error: from the start of its line up to the error (the token after it).
  long line = T(err).line;
  std::size_t a = err;
  if (T(err).kind == Tk::Newline || T(err).kind == Tk::End) {
    if (a > 0) --a;
    line = T(a).line;
  }
  while (a > 0 && T(a - 1).kind != Tk::Newline) --a;
  std::size_t b = a;
  while (b < s_.tokens.size() && T(b).kind != Tk::Newline && T(b).kind != Tk::End) ++b;
  // The expressions of the line, each with what the command needs of it.
  struct Part {
    std::size_t from, to;
    char need;  // 'l' logical, 'n' numeric, '=' same type as `target`, 0 anything
    std::string where;  // SE, ENQUANTO, ATE_QUE, PARA
    std::size_t target = 0;
  };
  std::vector<Part> parts;
  auto until = [&](std::size_t from, auto stop) {
    std::size_t k = from;
    int depth = 0;
    while (k < b) {
      if (Sym(k, "(")) ++depth;
      if (Sym(k, ")")) --depth;
      if (depth == 0 && stop(k)) break;
      ++k;
    }
    return k;
  };
  for (std::size_t k = a; k < b;) {
    if (Kw(k, "SE")) {
      std::size_t e = until(k + 1, [&](std::size_t m) { return Kw(m, "ENTAO"); });
      parts.push_back({k + 1, e, 'l', "SE"});
      k = e + 1;
    } else if (Kw(k, "ENQUANTO") || Kw(k, "ATE_QUE")) {
      std::size_t e = until(k + 1, [&](std::size_t m) { return Sym(m + 1, "<-") && T(m).kind == Tk::Word; });
      parts.push_back({k + 1, e, 'l', T(k).up});
      k = e;
    } else if (Kw(k, "PARA")) {
      std::size_t de = until(k + 1, [&](std::size_t m) { return Kw(m, "DE"); });
      std::size_t ate = until(de + 1, [&](std::size_t m) { return Kw(m, "ATE"); });
      std::size_t passo = until(ate + 1, [&](std::size_t m) { return Kw(m, "PASSO"); });
      parts.push_back({de + 1, ate, 'n', "PARA"});
      std::size_t e = until(ate + 1, [&](std::size_t m) { return Kw(m, "PASSO") || (Sym(m + 1, "<-") && T(m).kind == Tk::Word); });
      parts.push_back({ate + 1, e, 'n', "PARA"});
      if (passo < b) {
        std::size_t e2 = until(passo + 1, [&](std::size_t m) { return Sym(m + 1, "<-") && T(m).kind == Tk::Word; });
        parts.push_back({passo + 1, e2, 'n', "PARA"});
        k = e2;
      } else {
        k = e;
      }
    } else if (Kw(k, "ESCREVA")) {
      std::size_t m = k + 1;
      while (m < b) {
        std::size_t e = until(m, [&](std::size_t q) { return Sym(q, ","); });
        parts.push_back({m, e, 0, "ESCREVA"});
        m = e + 1;
      }
      k = b;
    } else if (T(k).kind == Tk::Word && Sym(k + 1, "<-")) {
      parts.push_back({k + 2, b, '=', "<-", k});
      k = b;
    } else {
      ++k;
    }
  }
  const std::string& code = e_.codigo;
  for (const Part& p : parts) {
    if (p.from >= p.to) continue;
    Expr x(s_, decls_, err + 1, p.from, p.to, Prec::Language);
    int root = x.Parse();
    const Issue& is = x.FirstIssue();
    Expr usual(s_, decls_, err + 1, p.from, p.to, Prec::Usual);
    int uroot = usual.Parse();
    const bool usual_ok = usual.Ok() && uroot >= 0 && usual.FirstIssue().kind == Issue::None &&
                          usual.At(uroot).type != '?' && (p.need != 'l' || usual.At(uroot).type == 'l');
    auto fixed_with = [&](const std::string& expr) {
      return Replace(line, T(p.from).col, T(p.to - 1).end_col + 1, expr);
    };
    if (is.kind != Issue::None) {
      const Node& n = x.At(is.node);
      const std::size_t op = n.tok;
      if (usual_ok) {
        return At("prioridade", op, {{"sinal", T(op).text}}, fixed_with(usual.Render(uroot)));
      }
      if (is.kind == Issue::Chain) {
        const std::size_t op2 = x.ChainToken();
        std::string rest;
        for (std::size_t m = op2 + 1; m < p.to; ++m) rest += (rest.empty() ? "" : " ") + T(m).text;
        std::string both = "(" + x.Render(is.node) + ") E (" + x.Render(n.r) + " " + T(op2).text + " " + rest + ")";
        return At("comparacao_encadeada", op2, {{"sinal", T(op2).text}}, fixed_with(both));
      }
      const Node& l = x.At(n.l);
      Params prm = {{"sinal", T(op).text}, {"esquerda", Describe(x, n.l, decls_, s_)}};
      if (n.r >= 0) prm.push_back({"direita", Describe(x, n.r, decls_, s_)});
      if (is.kind == Issue::Mismatch) {
        const Node& r = x.At(n.r);
        if (p.where == "ESCREVA" && n.op == "+" && (l.type == 't' || r.type == 't'))
          return At("escreva_mais", op, prm, Replace(line, T(op - 1).end_col + 1, T(op).end_col + 1, ","));
        // A number written between quotes, compared with a number.
        for (int side : {n.l, n.r}) {
          const Node& q = x.At(side);
          const Token& qt = T(q.tok);
          if (q.op.empty() && qt.kind == Tk::Str && IsNumberText(qt.text.substr(1, qt.text.size() - 2)))
            return At("numero_entre_aspas", op, prm,
                      Replace(line, qt.col, qt.end_col + 1, qt.text.substr(1, qt.text.size() - 2)));
        }
        return At("tipos_operacao", op, prm);
      }
      if (n.r < 0) {
        prm = {{"sinal", n.op == "NEG" ? "-" : "NAO"}, {"esquerda", Describe(x, n.l, decls_, s_)}};
        return At(n.op == "NAO" ? "nao_invalido" : "menos_invalido", op, prm);
      }
      if (n.op == "E" || n.op == "OU" || n.op == "XOR") return At("logico_invalido", op, prm);
      return At("operacao_invalida", op, prm);
    }
    if (!x.Ok() || root < 0) continue;
    const Node& r = x.At(root);
    if (r.type == '?') continue;
    if (p.need == 'l' && r.type != 'l') {
      Params prm = {{"comando", p.where}, {"esquerda", Describe(x, root, decls_, s_)}};
      std::string fixed;
      if (r.type == 'n' && r.op.empty()) fixed = fixed_with(T(r.tok).text + " <> 0");
      return At("condicao_nao_logica", p.from, prm, fixed);
    }
    if (p.need == 'n' && r.type != 'n') {
      Params prm = {{"esquerda", Describe(x, root, decls_, s_)}};
      std::string fixed;
      const Token& rt = T(r.tok);
      if (r.op.empty() && rt.kind == Tk::Str && IsNumberText(rt.text.substr(1, rt.text.size() - 2)))
        fixed = Replace(line, rt.col, rt.end_col + 1, rt.text.substr(1, rt.text.size() - 2));
      return At("para_nao_numerico", p.from, prm, fixed);
    }
    if (p.need == '=') {
      const Decl* target = Declared(T(p.target).up, p.target + 1);
      if (target == nullptr || target->type == r.type || target->type == '?') continue;
      Params prm = {{"nome", T(p.target).up}, {"tipo", target->type_word}, {"esquerda", Describe(x, root, decls_, s_)},
                    {"valor", TypeName(r.type)}};
      std::string fixed;
      const Token& rt = T(r.tok);
      if (r.op.empty() && rt.kind == Tk::Str && target->type == 'n' && IsNumberText(rt.text.substr(1, rt.text.size() - 2)))
        fixed = Replace(line, rt.col, rt.end_col + 1, rt.text.substr(1, rt.text.size() - 2));
      if (r.op.empty() && (rt.kind == Tk::Int || rt.kind == Tk::Real) && target->type == 't')
        fixed = Replace(line, rt.col, rt.end_col + 1, "\"" + rt.text + "\"");
      return At("atribuicao_tipo", p.target, prm, fixed);
    }
  }
  // A comparison after a comparison (0 < X < 10), a syntax error.
  if (code == "erro_de_sintaxe") return std::nullopt;
  return std::nullopt;
}

std::optional<Diagnosis> Analysis::RunTime() const {
  const long line = e_.linha;
  std::string values;
  for (const EventVariable& v : e_.variaveis) {
    if (!values.empty()) values += ", ";
    // A number of many digits is told by its size: its digits say nothing.
    std::string shown = v.tipo == "literal" ? "\"" + v.valor + "\"" : v.valor;
    if (v.tipo == "numerico" && v.valor.size() > 24)
      shown = "um número de " + std::to_string(v.valor.find('.') == std::string::npos ? v.valor.size() : v.valor.find('.')) +
              " algarismos";
    values += v.nome + " = " + shown;
  }
  Params p = {{"linha", std::to_string(line)}, {"comando", e_.comando}, {"valores", values}};
  // The column: where the command's own text stands in the line.
  auto column_of = [&](std::string_view what) -> long {
    std::vector<std::string> cps = CodePoints(Line(line));
    std::string up;
    for (const auto& c : cps) up += c.size() == 1 ? Upper(c) : std::string("\x01");
    std::size_t at = up.find(Upper(what));
    return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
  };
  if (e_.numero == 200) {
    // The divisor that was zero.
    std::string zero;
    for (const EventVariable& v : e_.variaveis)
      if (v.tipo == "numerico" && v.valor == "0") {
        std::string cmd = Upper(e_.comando);
        std::size_t at = cmd.find("/ " + Upper(v.nome));
        if (at != std::string::npos || zero.empty()) zero = v.nome;
      }
    // Without a variable that held 0, the divisor is what follows the last "/" of the command.
    std::string divisor = zero;
    if (divisor.empty()) {
      std::size_t slash = e_.comando.rfind("/ ");
      if (slash != std::string::npos) divisor = e_.comando.substr(slash + 2);
      std::size_t comma = divisor.find(", ");
      if (comma != std::string::npos) divisor.resize(comma);
    }
    const bool constant = divisor.empty() || divisor.find_first_not_of("0123456789.") == std::string::npos;
    p.push_back({"divisor", divisor});
    if (!zero.empty()) p[2].second = zero + " = 0";
    if (constant) return Make("divisao_por_constante", line, column_of("/"), p);
    long col = zero.empty() ? column_of("/") : column_of("/ " + zero);
    if (col == 0) col = column_of("/");
    return Make(values.empty() ? "divisao_zero_sem_valores" : "divisao_zero", line, col, p);
  }
  if (e_.numero == 205) return Make("estouro", line, column_of(e_.comando), p);
  if (e_.numero == 100) return Make("entrada_acabou", line, column_of(e_.comando), p);
  if (e_.numero == 203) return Make("memoria_esgotada", line, column_of(e_.comando), p);
  return std::nullopt;
}

Diagnosis Analysis::NotFound(std::optional<std::size_t> err) const {
  Diagnosis d;
  d.found = false;
  d.code = "sem_causa";
  if (err) {
    const Token& t = T(*err);
    d.line = t.kind == Tk::End ? static_cast<long>(s_.lines.size()) : t.line;
    d.column = t.col;
    d.source_line = Line(d.line);
  } else {
    d.line = e_.linha;
    d.source_line = Line(d.line);
  }
  if (const TextRow* row = FindText("sem_causa"); row != nullptr) {
    d.cause = Fill(row->causa, {{"linha", std::to_string(d.line)}});
    d.fix = Fill(row->correcao, {});
  }
  return d;
}

Diagnosis Analysis::Run() {
  if (e_.evento == "erro_execucao") {
    if (e_.linha > 0) {
      if (auto d = RunTime()) return *d;
    }
    Diagnosis none;
    return none;
  }
  if (e_.evento == "erro_limite") {
    for (std::size_t k = 0; k < s_.tokens.size(); ++k) {
      const Token& t = T(k);
      // A quote closed after the 255th character of its line was cut away with the rest.
      const std::size_t width = CodePoints(Line(t.line)).size();
      if (t.overflow && width > 255)
        return Make("texto_cortado", t.line, t.col, {{"tamanho", std::to_string(width)}});
      if (t.overflow && t.kind == Tk::Bad) return At("aspa_aberta_longa", k, {{"linha", std::to_string(t.line)}});
      if (t.overflow) return At("texto_longo", k, {});
      if ((t.kind == Tk::Word || t.kind == Tk::Int) && t.text.size() >= 255) return At("palavra_longa", k, {});
    }
    return NotFound(std::nullopt);
  }
  if (e_.evento != "erro_leitura") return Diagnosis{};
  if (e_.codigo == "comentario_nao_terminado") {
    if (s_.comment_open)
      return Make("comentario_aberto", s_.comment_line, s_.comment_col, {{"linha", std::to_string(s_.comment_line)}});
    return NotFound(std::nullopt);
  }
  std::optional<std::size_t> err = FindErrorToken();
  if (!err) return NotFound(err);
  const std::size_t k = *err;
  if (auto d = Swallowed(k)) return *d;
  if (e_.codigo == "erro_de_sintaxe") {
    if (auto d = Accents(k)) return *d;
    if (auto d = TokenShape(k)) return *d;
    if (auto d = Structure(k)) return *d;
    if (auto d = Words(k)) return *d;
    if (auto d = LineEnd(k)) return *d;
    // Two comparisons in a row, and the like: what the usual reading of the line would accept.
    Event as_type = e_;
    if (auto d = Types(k)) return *d;
    return NotFound(err);
  }
  if (e_.codigo == "identificador_desconhecido") {
    if (auto d = Unknown(k)) return *d;
    return NotFound(err);
  }
  if (e_.codigo == "tipos_incompativeis" || e_.codigo == "expressao_invalida" || e_.codigo == "precisa_tipo_logico" ||
      e_.codigo == "precisa_tipo_numerico") {
    if (auto d = Types(k)) return *d;
    return NotFound(err);
  }
  return NotFound(err);
}

}  // namespace

// The analysis keeps every character of the source as a record: beyond this size (far above any
// program written by hand) it is not tried, and the honest sentence is given at the reported line.
constexpr std::size_t kAnalysedMax = 256u << 10;

Diagnosis Diagnose(std::string_view source, Dialect dialect, const Event& event) {
  if (source.size() > kAnalysedMax) {
    Diagnosis d;
    if (event.evento.rfind("erro_", 0) != 0) return d;
    d.code = "sem_causa";
    d.line = event.linha;
    std::size_t pos = 0;
    for (long n = 1; n < event.linha && pos != std::string_view::npos; ++n) {
      pos = source.find('\n', pos);
      if (pos != std::string_view::npos) ++pos;
    }
    if (pos != std::string_view::npos && event.linha > 0) {
      std::size_t end = source.find('\n', pos);
      d.source_line = std::string(source.substr(pos, end == std::string_view::npos ? source.npos : end - pos));
      if (!d.source_line.empty() && d.source_line.back() == '\r') d.source_line.pop_back();
      if (d.source_line.size() > 1000) d.source_line.resize(1000);
    }
    if (const TextRow* row = FindText("sem_causa"); row != nullptr) {
      d.cause = Fill(row->causa, {{"linha", std::to_string(d.line)}});
      d.fix = Fill(row->correcao, {});
    }
    return d;
  }
  Source s = Scan(source, dialect);
  Analysis a(s, dialect, event);
  return a.Run();
}

std::vector<Diagnosis> Warnings(std::string_view source) {
  std::vector<Diagnosis> out;
  // The lines, cheaply: a large source is not scanned.
  Source s;
  if (source.size() > kAnalysedMax) {
    std::size_t i = 0;
    while (i < source.size()) {
      std::size_t j = source.find_first_of("\r\n", i);
      if (j == std::string_view::npos) j = source.size();
      s.lines.emplace_back(source.substr(i, j - i));
      if (j < source.size() && source[j] == '\r' && j + 1 < source.size() && source[j + 1] == '\n') ++j;
      i = j + 1;
    }
  } else {
    s = Scan(source, Dialect::Full);
  }
  for (std::size_t n = 0; n < s.lines.size(); ++n) {
    if (s.lines[n].size() <= 255) continue;
    std::vector<std::string> cps = CodePoints(s.lines[n]);
    if (cps.size() <= 255) continue;
    Diagnosis d;
    d.found = true;
    d.warning = true;
    d.code = "linha_longa";
    d.line = static_cast<long>(n + 1);
    d.column = 256;
    d.source_line = s.lines[n];
    std::string lost;
    for (std::size_t i = 255; i < cps.size() && i < 275; ++i) lost += cps[i];
    if (const TextRow* row = FindText("linha_longa"); row != nullptr) {
      Params p = {{"linha", std::to_string(n + 1)}, {"tamanho", std::to_string(cps.size())}, {"resto", lost}};
      d.cause = Fill(row->causa, p);
      d.fix = Fill(row->correcao, p);
    }
    out.push_back(std::move(d));
  }
  const auto& tk = s.tokens;
  for (std::size_t k = 0; k + 3 < tk.size(); ++k) {
    if (!(tk[k].kind == Tk::Word && tk[k].up == "LITERAL" && tk[k + 1].text == "[" && tk[k + 2].kind == Tk::Int))
      continue;
    long size = std::strtol(tk[k + 2].text.c_str(), nullptr, 10);
    if (tk[k + 2].text.size() > 6) size = 1000000;
    if (size <= 255) continue;
    Diagnosis d;
    d.found = true;
    d.warning = true;
    d.code = "literal_grande";
    d.line = tk[k].line;
    d.column = tk[k + 2].col;
    d.source_line = s.lines[static_cast<std::size_t>(d.line - 1)];
    if (const TextRow* row = FindText("literal_grande"); row != nullptr) {
      Params p = {{"tamanho", tk[k + 2].text}, {"guarda", std::to_string(size % 256)}};
      d.cause = Fill(row->causa, p);
      d.fix = Fill(row->correcao, p);
    }
    std::vector<std::string> cps = CodePoints(d.source_line);
    std::string fixed;
    for (long c = 1; c <= static_cast<long>(cps.size()); ++c) {
      if (c == tk[k + 2].col) fixed += "255";
      if (c >= tk[k + 2].col && c <= tk[k + 2].end_col) continue;
      fixed += cps[static_cast<std::size_t>(c - 1)];
    }
    d.fixed_line = fixed;
    out.push_back(std::move(d));
  }
  std::sort(out.begin(), out.end(), [](const Diagnosis& x, const Diagnosis& y) { return x.line < y.line; });
  return out;
}

}  // namespace diag
