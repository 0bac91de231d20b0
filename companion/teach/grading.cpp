// Case settings, matching rules, LEIA marks, diffs, grades and the CSV report of `alg corrige`.
#include "teach/grading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
// GCC 12 warns of members it cannot see initialized deep inside std::regex's compiler under the
// sanitizers' build (-Wmaybe-uninitialized in std::function); the warning is not about our code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "base/encoding.h"
#include "base/visible.h"
#include "teach/teach_util.h"

namespace teach {

// The lines of a text, without their line ends; a last line without one is kept.
std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t nl = s.find('\n', at);
    if (nl == std::string_view::npos) {
      lines.emplace_back(s.substr(at));
      break;
    }
    lines.emplace_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

namespace {

constexpr std::string_view kMark = "?\b";
constexpr std::string_view kShownMark = "«?»";

std::string Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

// Folds the letters of a cp850 text to lower case: ASCII and the accented letters.
char FoldCp850(char ch) {
  auto u = static_cast<unsigned char>(ch);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  static const std::pair<unsigned char, unsigned char> kPairs[] = {
      {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82}, {0x92, 0x91}, {0x99, 0x94},
      {0x9A, 0x81}, {0xA5, 0xA4}, {0xB5, 0xA0}, {0xB6, 0x83}, {0xB7, 0x85}, {0xC7, 0xC6},
      {0xD2, 0x88}, {0xD3, 0x89}, {0xD4, 0x8A}, {0xD6, 0xA1}, {0xD7, 0x8C}, {0xD8, 0x8B},
      {0xDE, 0x8D}, {0xE0, 0xA2}, {0xE2, 0x93}, {0xE3, 0x95}, {0xE5, 0xE4}, {0xE9, 0xA3},
      {0xEA, 0x96}, {0xEB, 0x97}, {0xED, 0xEC}, {0x9D, 0x9B}, {0xE8, 0xE7}, {0xD1, 0xD0}};
  for (auto [upper, lower] : kPairs)
    if (u == upper) return static_cast<char>(lower);
  return ch;
}

// The flexible reading of an output, line for line (line k stays line k): no marks ("?" and
// its backspace, and a "?" or "(S,N)?" written by hand at the start of a line), no blanks at
// line ends, no empty lines at the end, letters in one case.
std::string Flexible(std::string_view s) {
  std::string out;
  for (std::string line : SplitLines(WithoutMarks(s))) {
    for (;;) {
      if (line.compare(0, 6, "(S,N)?") == 0) line.erase(0, 6);
      else if (!line.empty() && line[0] == '?') line.erase(0, 1);
      else break;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\b'))
      line.pop_back();
    for (char& ch : line) ch = FoldCp850(ch);
    out += line;
    out += '\n';
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  if (out == "\n") out.clear();
  return out;
}

// A word and the line it is on.
struct Word {
  std::string Text;
  std::size_t Line;
};

std::vector<Word> Words(std::string_view s) {
  std::vector<Word> words;
  std::size_t line = 0;
  std::string cur;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    char ch = i < s.size() ? s[i] : ' ';
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
      if (!cur.empty()) words.push_back({cur, line});
      cur.clear();
      if (ch == '\n') ++line;
    } else {
      cur += ch;
    }
  }
  return words;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A word split into its text pieces and its numbers: "x=-7,5cm" is "x=", -7.5, "cm".
void SplitNumbers(std::string_view w, std::string& text, std::vector<double>& numbers) {
  for (std::size_t i = 0; i < w.size();) {
    std::size_t start = i;
    bool sign = w[i] == '-' && i + 1 < w.size() && IsDigit(w[i + 1]) && (i == 0 || !IsDigit(w[i - 1]));
    if (IsDigit(w[i]) || sign) {
      std::size_t j = i + (sign ? 1 : 0);
      while (j < w.size() && IsDigit(w[j])) ++j;
      if (j + 1 < w.size() && (w[j] == '.' || w[j] == ',') && IsDigit(w[j + 1])) {
        ++j;
        while (j < w.size() && IsDigit(w[j])) ++j;
      }
      std::string n(w.substr(start, j - start));
      std::replace(n.begin(), n.end(), ',', '.');
      numbers.push_back(std::strtod(n.c_str(), nullptr));
      text += '#';
      i = j;
    } else {
      text += w[i++];
    }
  }
}

bool SameWord(const std::string& e, const std::string& g, const Matching& rule) {
  if (rule.Kind != RuleKind::rkNumbers) return e == g;
  std::string te, tg;
  std::vector<double> ne, ng;
  SplitNumbers(e, te, ne);
  SplitNumbers(g, tg, ng);
  if (te != tg || ne.size() != ng.size()) return false;
  for (std::size_t i = 0; i < ne.size(); ++i)
    if (!(std::fabs(ne[i] - ng[i]) <= rule.Tolerance + 1e-12)) return false;
  return true;
}

// Word by word (rules numeros and palavras).
Verdict CompareWords(const Matching& rule, bool partial, std::string_view expected, std::string_view got) {
  Verdict v;
  std::string e_text = WithoutMarks(expected), g_text = WithoutMarks(got);
  auto e = Words(e_text), g = Words(g_text);
  std::size_t same = 0, first = std::string::npos;
  for (std::size_t i = 0; i < std::max(e.size(), g.size()); ++i) {
    if (i < e.size() && i < g.size() && SameWord(e[i].Text, g[i].Text, rule)) ++same;
    else if (first == std::string::npos) first = i;
  }
  if (first == std::string::npos) {
    v.Credit = 1;
    return v;
  }
  std::size_t most = std::max(e.size(), g.size());
  v.Credit = partial && most > 0 ? static_cast<double>(same) / static_cast<double>(most) : 0;
  auto e_lines = SplitLines(e_text), g_lines = SplitLines(g_text);
  std::string what = "palavra " + std::to_string(first + 1) + ": ";
  what += first < e.size() ? "esperado \"" + ShowLine(e[first].Text) + "\"" : std::string("esperado o fim");
  what += first < g.size() ? ", obtido \"" + ShowLine(g[first].Text) + "\"" : std::string(", obtido o fim");
  if (rule.Kind == RuleKind::rkNumbers) what += " (tolerância " + ShowNumber(rule.Tolerance) + ")";
  v.Diff = what;
  // The lines around the word, as the program wrote them.
  std::size_t el = first < e.size() ? e[first].Line : e_lines.size();
  std::size_t gl = first < g.size() ? g[first].Line : g_lines.size();
  auto at = [](const std::vector<std::string>& ls, std::size_t k) {
    return k < ls.size() ? "\"" + ShowLine(ls[k]) + "\"" : std::string("(fim da saída)");
  };
  v.Diff += "\nesperado (linha " + std::to_string(el + 1) + "): " + at(e_lines, el);
  v.Diff += "\nobtido (linha " + std::to_string(gl + 1) + "):   " + at(g_lines, gl);
  return v;
}

// Code points of a UTF-8 text.
std::vector<std::string> Chars(std::string_view u) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < u.size();) {
    std::size_t n = 1;
    while (i + n < u.size() && (static_cast<unsigned char>(u[i + n]) & 0xC0) == 0x80) ++n;
    out.emplace_back(u.substr(i, n));
    i += n;
  }
  return out;
}

std::string Join(const std::vector<std::string>& cs, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to && i < cs.size(); ++i) s += cs[i];
  return s;
}

constexpr std::size_t kLineShown = 72;   // longer lines are cut around the difference
constexpr std::size_t kBefore = 24;      // characters kept before the difference

}  // namespace

bool ParseDecimal(std::string s, double& out) {
  s = Trim(s);
  std::replace(s.begin(), s.end(), ',', '.');
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  out = v;
  return true;
}

std::string ShowNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  std::replace(s.begin(), s.end(), '.', ',');
  return s == "-0" ? "0" : s;
}

bool ParseRule(std::string_view text, Matching& out) {
  std::string t = Trim(text);
  Matching m;
  if (t == "exata") m.Kind = RuleKind::rkExact;
  else if (t == "flexivel" || t == "flexível") m.Kind = RuleKind::rkFlexible;
  else if (t == "palavras") m.Kind = RuleKind::rkWords;
  else if (t == "regex") m.Kind = RuleKind::rkRegex;
  else if (t.compare(0, 7, "numeros") == 0 || t.compare(0, 8, "números") == 0) {
    m.Kind = RuleKind::rkNumbers;
    std::string rest = Trim(t.substr(t[1] == 'u' ? 7 : 8));
    if (!rest.empty() && !ParseDecimal(rest, m.Tolerance)) return false;
  } else {
    return false;
  }
  out = m;
  return true;
}

std::string RuleName(const Matching& m) {
  switch (m.Kind) {
    case RuleKind::rkExact: return "exata";
    case RuleKind::rkFlexible: return "flexivel";
    case RuleKind::rkNumbers: return "numeros " + ShowNumber(m.Tolerance);
    case RuleKind::rkWords: return "palavras";
    case RuleKind::rkRegex: return "regex";
  }
  return {};
}

bool ParseCaseSettings(std::string_view text, const std::string& file, CaseSettings& out, std::string& why) {
  auto lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    auto bad = [&](const std::string& what) {
      why = file + ", linha " + std::to_string(i + 1) + ": " + what;
      return false;
    };
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return bad("falta o \":\" (chave: valor)");
    std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
    auto yes_no = [&](bool& flag) {
      if (value != "sim" && value != "nao" && value != "não") return bad(key + " é sim ou nao: " + value);
      flag = value == "sim";
      return true;
    };
    if (key == "peso") {
      if (!ParseDecimal(value, out.Weight)) return bad("peso inválido: " + value);
    } else if (key == "regra") {
      if (!ParseRule(value, out.Rule)) return bad("regra desconhecida: " + value + " (exata, flexivel, numeros TOLERANCIA, palavras, regex)");
      out.HasRule = true;
    } else if (key == "parcial") {
      if (!yes_no(out.Partial)) return false;
    } else if (key == "tempo") {
      if (!ParseDecimal(value, out.Seconds) || out.Seconds <= 0 || out.Seconds > 86400)
        return bad("tempo inválido: " + value);
    } else if (key == "mensagem") {
      out.Message = value;
    } else if (key == "oculto") {
      if (!yes_no(out.Hidden)) return false;
    } else {
      return bad("chave desconhecida: " + key + " (peso, regra, parcial, tempo, mensagem, oculto)");
    }
  }
  return true;
}

std::string ExpectedFromFile(std::string_view bytes) {
  std::string t(bytes);
  if (enc::IsValidUtf8(t)) {
    t = ReplaceAll(ReplaceAll(t, kShownMark, "?\x01"), "?\xE2\x90\x88", "?\x01");  // ␈ is U+2408
    t = enc::Utf8ToCp850(t);
    for (char& c : t)
      if (c == '\x01') c = '\b';
  }
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) out += t[i];
  return out;
}

bool HasMarks(std::string_view cp850) { return cp850.find('\b') != std::string_view::npos; }

std::string WithoutMarks(std::string_view cp850) { return ReplaceAll(std::string(cp850), kMark, ""); }

std::string SaidaFile(std::string_view cp850) {
  return ReplaceAll(enc::Cp850ToUtf8(cp850), kMark, kShownMark);
}

std::string ShowLine(std::string_view cp850) {
  return ShowControls(ReplaceAll(enc::Cp850ToUtf8(cp850), kMark, kShownMark), VisibleOptions{false, false});
}

std::string LineDiff(std::string_view expected, std::string_view got, std::string_view expected_key,
                     std::string_view got_key) {
  auto e = SplitLines(expected), g = SplitLines(got), ek = SplitLines(expected_key), gk = SplitLines(got_key);
  std::size_t i = 0;
  while (i < ek.size() && i < gk.size() && ek[i] == gk[i]) ++i;
  if (i == ek.size() && i == gk.size()) {
    return std::string("as linhas são iguais, mas ") +
           (expected.size() > got.size() ? "falta a quebra de linha no fim" : "sobra uma quebra de linha no fim");
  }
  std::string out;
  for (std::size_t k = i; k < i + 3 && (k < ek.size() || k < gk.size()); ++k) {
    if (k < ek.size() && k < gk.size() && ek[k] == gk[k]) continue;
    if (!out.empty()) out += '\n';
    out += "linha " + std::to_string(k + 1) + ":\n";
    auto es = Chars(k < e.size() ? ShowLine(e[k]) : std::string());
    auto gs = Chars(k < g.size() ? ShowLine(g[k]) : std::string());
    std::size_t d = 0;
    while (d < es.size() && d < gs.size() && es[d] == gs[d]) ++d;
    std::size_t from = 0, longest = std::max(es.size(), gs.size());
    if (longest > kLineShown && d > kBefore) from = d - kBefore;
    std::size_t to = from + kLineShown;
    auto shown = [&](const std::vector<std::string>& cs, bool present, std::size_t other_size) {
      (void)other_size;
      if (!present) return std::string("(fim da saída)");
      std::string s = "\"" + std::string(from > 0 ? "…" : "") + Join(cs, from, to) + (cs.size() > to ? "…" : "") + "\"";
      if (cs.size() > kLineShown) s += " (linha de " + std::to_string(cs.size()) + " caracteres)";
      return s;
    };
    out += "  esperado: " + shown(es, k < e.size(), gs.size()) + "\n";
    out += "  obtido:   " + shown(gs, k < g.size(), es.size());
    if (k < e.size() && k < g.size()) {
      // The caret stands under the first differing character of the line shown.
      std::size_t col = d - from + (from > 0 ? 1 : 0);
      out += "\n" + std::string(13 + col, ' ') + "^";
    }
  }
  return out;
}

Verdict Compare(const Matching& rule, bool partial, const std::vector<std::string>& accepted, std::string_view got) {
  Verdict best;
  bool first = true;
  for (const auto& want_raw : accepted) {
    Verdict v;
    // A hand-written file without any mark is compared with the output without its marks.
    std::string want = want_raw, own(got);
    if (!HasMarks(want)) own = WithoutMarks(own);
    switch (rule.Kind) {
      case RuleKind::rkExact:
        if (own == want) v.Credit = 1;
        else v.Diff = LineDiff(want, own, want, own);
        break;
      case RuleKind::rkFlexible: {
        std::string fw = Flexible(want), fo = Flexible(own);
        if (fw == fo) v.Credit = 1;
        else v.Diff = LineDiff(want, own, fw, fo);
        break;
      }
      case RuleKind::rkNumbers:
      case RuleKind::rkWords:
        v = CompareWords(rule, partial, want, own);
        break;
      case RuleKind::rkRegex: {
        std::string expr = enc::Cp850ToUtf8(want), whole = expr;
        // The file's last line end (the one an editor puts) matches the output's last one, if
        // it has one: a file written line for line as the output matches it.
        if (!expr.empty() && expr.back() == '\n') {
          expr.pop_back();
          whole = "(?:" + expr + ")\n?";
        }
        const std::string text = WithoutMarks(got);
        try {
          // Both as cp850 bytes: one byte per character, as the page's expressions see them.
          std::regex re(enc::Utf8ToCp850(whole), std::regex::ECMAScript);
          if (std::regex_match(text, re)) v.Credit = 1;
        } catch (const std::regex_error&) {
          v.Diff = "a expressão regular do caso é inválida: " + ShowControls(expr);
          break;
        }
        if (v.Credit < 1) {
          auto gl = SplitLines(text);
          v.Diff = "a saída não casa com a expressão " + ShowControls(expr, VisibleOptions{false, false});
          for (std::size_t k = 0; k < gl.size() && k < 3; ++k)
            v.Diff += "\nlinha " + std::to_string(k + 1) + ": \"" + ShowLine(gl[k]) + "\"";
          if (gl.empty()) v.Diff += "\n(a saída está vazia)";
        }
        break;
      }
    }
    if (first || v.Credit > best.Credit) best = v;
    first = false;
    if (best.Credit >= 1) break;
  }
  return best;
}

bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t i0 = i, j0 = j;
      while (i0 < a.size() && a[i0] == '0') ++i0;
      while (j0 < b.size() && b[j0] == '0') ++j0;
      std::size_t i1 = i0, j1 = j0;
      while (i1 < a.size() && IsDigit(a[i1])) ++i1;
      while (j1 < b.size() && IsDigit(b[j1])) ++j1;
      if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0;
      int c = a.compare(i0, i1 - i0, b, j0, j1 - j0);
      if (c != 0) return c < 0;
      if (i1 - i != j1 - j) return i1 - i < j1 - j;
      i = i1, j = j1;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i, ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

// ---- CSV ----

std::string CsvCell(std::string_view text) {
  std::string t;
  if (!text.empty() && std::string_view("=+-@\t\r'").find(text[0]) != std::string_view::npos) t = "'";
  for (char c : text) {
    if (c == '\\') t += "\\\\";
    else if (c == '\n') t += "\\n";
    else t += c;
  }
  return CsvField(t);
}

std::string CsvCellValue(std::string_view cell) {
  std::string_view c = cell;
  if (!c.empty() && c[0] == '\'') c.remove_prefix(1);
  std::string out;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i] == '\\' && i + 1 < c.size()) {
      out += c[i + 1] == 'n' ? '\n' : c[i + 1];
      ++i;
    } else {
      out += c[i];
    }
  }
  return out;
}

namespace {

const char* const kColumns[] = {"programa", "caso",     "resultado",   "credito",   "peso", "nota",
                                "detalhe",  "mensagem", "nota_maxima", "exercicio", "opcoes", "parte",
                                "parcial",  "hash_casos"};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

std::string CsvNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

bool ReadNumber(const std::string& s, double& out) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  out = v;
  return true;
}

}  // namespace

std::string CsvReport(const ReportPart& part, const std::vector<std::pair<std::string, double>>& grades) {
  std::string out;
  for (std::size_t i = 0; i < kColumnCount; ++i) out += std::string(i ? "," : "") + kColumns[i];
  out += "\n";
  std::string tail = "," + CsvCell(CsvNumber(part.MaxGrade)) + "," + CsvCell(ShowControls(part.Exercise)) + "," +
                     CsvCell(ShowControls(part.Options)) + "," + std::to_string(part.Part) + "/" +
                     std::to_string(part.Parts) + "," + (part.Partial ? "sim" : "nao") + "," +
                     CsvCell(part.CasesHash) + "\n";
  auto grade_of = [&](const std::string& p) {
    for (const auto& [name, g] : grades)
      if (name == p) return g;
    return 0.0;
  };
  VisibleOptions one_line{true, false};
  for (const auto& r : part.Runs)
    out += CsvCell(ShowControls(r.Program)) + "," + CsvCell(ShowControls(r.CaseName)) + "," + CsvCell(r.Label) + "," +
           CsvNumber(r.Credit) + "," + CsvNumber(r.Weight) + "," + CsvNumber(grade_of(r.Program)) + "," +
           CsvCell(ShowControls(r.Detail, one_line)) + "," + CsvCell(ShowControls(r.Message)) + tail;
  // A part without programs still says which part it is.
  if (part.Runs.empty()) out += std::string(7, ',') + tail;
  return out;
}

bool ParseReport(std::string_view bytes, ReportPart& out, std::string& why) {
  std::size_t pos = 0;
  auto header = CsvRecord(bytes, pos);
  bool ok = header.size() == kColumnCount;
  for (std::size_t i = 0; ok && i < kColumnCount; ++i) ok = header[i] == kColumns[i];
  if (!ok) {
    why = "não é um relatório CSV de alg corrige (a primeira linha não é a do relatório)";
    return false;
  }
  out = ReportPart();
  bool first = true;
  std::size_t line = 1;
  while (pos < bytes.size()) {
    auto f = CsvRecord(bytes, pos);
    ++line;
    if (f.size() == 1 && f[0].empty()) continue;
    if (f.size() != kColumnCount) {
      why = "linha " + std::to_string(line) + ": registro com " + std::to_string(f.size()) + " campos (são " +
            std::to_string(kColumnCount) + ")";
      return false;
    }
    int k = 0, n = 0;
    char extra = 0;
    double max_grade = 0;
    if (std::sscanf(f[11].c_str(), "%d/%d%c", &k, &n, &extra) != 2 || n < 1 || k < 1 || k > n) {
      why = "linha " + std::to_string(line) + ": parte inválida: " + ShowControls(f[11]);
      return false;
    }
    if (!ReadNumber(CsvCellValue(f[8]), max_grade) || max_grade <= 0) {
      why = "linha " + std::to_string(line) + ": nota máxima inválida: " + ShowControls(f[8]);
      return false;
    }
    std::string exercise = CsvCellValue(f[9]), options = CsvCellValue(f[10]), hash = CsvCellValue(f[13]);
    if (f[12] != "sim" && f[12] != "nao") {
      why = "linha " + std::to_string(line) + ": o campo parcial não é sim nem nao: " + ShowControls(f[12]);
      return false;
    }
    const bool partial = f[12] == "sim";
    if (first) {
      out.Part = k, out.Parts = n, out.MaxGrade = max_grade, out.Exercise = exercise, out.Options = options;
      out.Partial = partial, out.CasesHash = hash;
      first = false;
    } else if (k != out.Part || n != out.Parts || max_grade != out.MaxGrade || exercise != out.Exercise ||
               options != out.Options || partial != out.Partial || hash != out.CasesHash) {
      why = "linha " + std::to_string(line) + ": registro de outra correção (parte, nota máxima, exercício ou opções)";
      return false;
    }
    if (f[0].empty() && f[1].empty() && f[2].empty()) continue;  // the mark of a part without programs
    RunRecord r;
    r.Program = CsvCellValue(f[0]);
    r.CaseName = CsvCellValue(f[1]);
    r.Label = CsvCellValue(f[2]);
    r.Detail = CsvCellValue(f[6]);
    r.Message = CsvCellValue(f[7]);
    if (r.Program.empty() || r.CaseName.empty() || r.Label.empty() || !ReadNumber(f[3], r.Credit) || r.Credit > 1 ||
        !ReadNumber(f[4], r.Weight)) {
      why = "linha " + std::to_string(line) + ": registro incompleto ou com números inválidos";
      return false;
    }
    out.Runs.push_back(std::move(r));
  }
  if (first) {
    why = "o relatório não tem nenhum registro";
    return false;
  }
  return true;
}

}  // namespace teach
