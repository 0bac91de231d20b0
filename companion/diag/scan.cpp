/*
 * Turns program text into the tokens, comments, lines and per-line characters that a diagnosis
 * works from. Scan splits the text into lines, CodePoints splits each line into characters, and
 * these are joined into one flat sequence in which every character carries its line and column.
 * One loop then walks that sequence, dropping blanks and comments and emitting the rest as tokens,
 * with Upper and IsKeyword classifying the words. Text that fits no token becomes a Bad token, so
 * scanning goes on after an error.
 */
#include "diag/scan.h"

#include <algorithm>
#include <array>

namespace diag {
namespace {

// The reserved words, sorted. The reduced dialect lacks ATE, FIM_PARA, PARA and PASSO.
constexpr std::array<std::string_view, 55> kKeywords = {
    "ABRA",       "ABS",        "ALGORITMO",  "ARQUIVO",   "ARREDONDA",     "ATE",       "ATE_QUE",
    "BYTE",       "DE",         "DECLARE",    "E",         "ENQUANTO",      "ENTAO",     "ESCREVA",
    "ESCRITA",    "EXP",        "FECHE",      "FIM_ALGORITMO", "FIM_DECLARE", "FIM_ENQUANTO", "FIM_FUNCAO",
    "FIM_PARA",   "FIM_REPITA", "FIM_SE",     "FIM_SUBROTINA", "FUNCAO",    "INTEIRO",   "INTERROMPA",
    "ITEM",       "LEIA",       "LEITURA",    "LETRA",     "LITERAL",       "LN",        "LOG",
    "LOGICO",     "NAO",        "NUMERICO",   "OU",        "PARA",          "PASSO",     "QUOCIENTE",
    "REAL",       "REPITA",     "RESTO",      "SE",        "SENAO",         "SENAO_SE",  "SINAL",
    "SUB_ROTINA", "TRUNCA",     "UBYTE",      "UWORD",     "WORD",          "XOR"};

// Not in sorted order, so it has to be searched linearly.
constexpr std::array<std::string_view, 25> kUnused = {
    "ABRA",   "ABS",   "ARREDONDA", "ESCRITA", "EXP",   "FECHE",     "FIM_FUNCAO", "FIM_SUBROTINA", "FUNCAO",
    "ITEM",   "LEITURA", "LN",      "LOG",     "QUOCIENTE", "RESTO", "SENAO_SE",   "SINAL",         "SUB_ROTINA",
    "TRUNCA", "INTEIRO", "BYTE",    "UBYTE",   "WORD",  "UWORD",     "LETRA"};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Ch {
  std::string u;  // the character (UTF-8)
  char c;         // ASCII value, or 1 for any other character, '\n' at a line end
  long line, col;
};

}  // namespace

// Expects capitals, since the comparison is exact. The binary search needs kKeywords in byte
// order, where '_' comes after the capital letters; a word added out of place could be missed.
bool IsKeyword(std::string_view upper, Dialect dialect) {
  if (dialect == Dialect::Lite && (upper == "ATE" || upper == "FIM_PARA" || upper == "PARA" || upper == "PASSO"))
    return false;
  return std::binary_search(kKeywords.begin(), kKeywords.end(), upper);
}

bool IsUnusedKeyword(std::string_view upper) {
  return std::find(kUnused.begin(), kUnused.end(), upper) != kUnused.end();
}

// Malformed UTF-8 is kept: a stray or cut-off byte becomes an element of its own, so joining the
// elements gives back the input.
std::vector<std::string> CodePoints(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC3 >> 5 is 6, hence two bytes. The checks below fall back
    // to one byte if the text ends early or a following byte is not a continuation.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// The length in bytes never changes: "ã" (C3 A3) becomes "Ã" (C3 83).
std::string Upper(std::string_view s) {
  std::string u(s);
  for (std::size_t i = 0; i < u.size(); ++i) {
    char& c = u[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The accented small letters of Latin-1 (à to þ, but not ÷): their capitals are 32 below.
    unsigned char b = static_cast<unsigned char>(c);
    if (b == 0xC3 && i + 1 < u.size()) {
      unsigned char n = static_cast<unsigned char>(u[i + 1]);
      if (n >= 0xA0 && n <= 0xBE && n != 0xB7) u[i + 1] = static_cast<char>(n - 0x20);
      ++i;
    }
  }
  return u;
}

// Returns an empty string for any character outside the table, plain ASCII letters included.
std::string PlainLetter(std::string_view cp) {
  static const std::array<std::pair<std::string_view, std::string_view>, 28> kMap = {{
      {"á", "A"}, {"à", "A"}, {"â", "A"}, {"ã", "A"}, {"Á", "A"}, {"À", "A"}, {"Â", "A"}, {"Ã", "A"},
      {"é", "E"}, {"ê", "E"}, {"É", "E"}, {"Ê", "E"}, {"í", "I"}, {"Í", "I"}, {"ó", "O"}, {"ô", "O"},
      {"õ", "O"}, {"Ó", "O"}, {"Ô", "O"}, {"Õ", "O"}, {"ú", "U"}, {"ü", "U"}, {"Ú", "U"}, {"Ü", "U"},
      {"ç", "C"}, {"Ç", "C"}, {"è", "E"}, {"ì", "I"}}};
  for (const auto& [k, v] : kMap)
    if (k == cp) return std::string(v);
  return {};
}

Source Scan(std::string_view text, Dialect dialect) {
  Source src;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Lines: a line feed, a carriage return and line feed, or a carriage return alone end one.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && text[j] != '\n' && text[j] != '\r') ++j;
    // A final line break adds no empty line: "A\n" gives one line, "A\n\nB" gives three.
    src.lines.emplace_back(text.substr(i, j - i));
    if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
  std::vector<Ch> ch;
  for (std::size_t n = 0; n < src.lines.size(); ++n) {
    std::vector<std::string> cps = CodePoints(src.lines[n]);
    // Characters past the 255th are not scanned, though src.lines keeps the full line.
    if (cps.size() > 255) cps.resize(255);
    const long line = static_cast<long>(n + 1);
    long col = 1;
    for (const std::string& cp : cps) {
      // Columns count characters, not bytes, from 1. The value 1 keeps a multi-byte character from
      // matching any letter, digit or symbol test.
      ch.push_back({cp, cp.size() == 1 ? cp[0] : '\x01', line, col});
      ++col;
    }
    ch.push_back({"\n", '\n', line, col});
    src.chars.push_back(std::move(cps));
  }
  // A NUL ends the source for the scanner, as the end of the file does.
  for (std::size_t k = 0; k < ch.size(); ++k)
    if (ch[k].c == '\0') {
      src.nul_line = ch[k].line;
      src.nul_col = ch[k].col;
      // With the NUL cut off, the '\0' that `at` returns past the end cannot be confused with a
      // real character.
      ch.resize(k);
      break;
    }
  const long last_line = static_cast<long>(src.lines.size());
  const std::size_t n = ch.size();
  auto at = [&](std::size_t k) { return k < n ? ch[k].c : '\0'; };
  bool blank_before = true;
  auto emit = [&](Tk kind, std::size_t from, std::size_t to) {  // [from, to)
    Token t;
    t.kind = kind;
    for (std::size_t k = from; k < to; ++k) t.text += ch[k].u;
    t.line = ch[from].line;
    t.col = ch[from].col;
    t.end_line = ch[to - 1].line;
    t.end_col = ch[to - 1].col;
    t.reported = t.end_line;
    // Glued means that no blank, line end or comment separates this token from the one before; the
    // first token is never glued.
    t.glued = !blank_before;
    if (kind == Tk::Word) {
      t.up = Upper(t.text);
      t.keyword = IsKeyword(t.up, dialect);
    }
    src.tokens.push_back(std::move(t));
    blank_before = false;
  };
  // Skips a comment that starts at k; returns the position after it.
  auto skip_comment = [&](std::size_t k) {
    Comment c{ch[k].line, ch[k].col, 0, false};
    // Stepping over the whole opener keeps "(*)" from closing itself with its own star. Either
    // closer ends either kind of comment, and comments do not nest.
    std::size_t m = k + (ch[k].c == '{' ? 1 : 2);
    for (;;) {
      if (m >= n) {
        c.unterminated = true;
        c.end_line = last_line;
        src.comments.push_back(c);
        return n;
      }
      if (ch[m].c == '}') break;
      if (ch[m].c == '*' && at(m + 1) == ')') {
        ++m;
        break;
      }
      ++m;
    }
    c.end_line = ch[m].line;
    src.comments.push_back(c);
    return m + 1;
  };
  i = 0;
  while (i < n) {
    const char c = ch[i].c;
    if (c == ' ' || c == '\t' || c == '\f') {
      blank_before = true;
      ++i;
      continue;
    }
    if (c == '\n') {
      // A run of line ends and blank lines becomes one Newline token. If a comment follows the
      // run, no token is emitted here; the line end after the comment supplies it.
      std::size_t j = i + 1;
      while (j < n && (ch[j].c == ' ' || ch[j].c == '\t' || ch[j].c == '\n')) ++j;
      if (j < n && (ch[j].c == '{' || (ch[j].c == '(' && at(j + 1) == '*'))) {
        i = skip_comment(j);
        blank_before = true;
        continue;
      }
      emit(Tk::Newline, i, i + 1);
      src.tokens.back().reported = (j < n ? ch[j].line : last_line) - 1;
      blank_before = true;
      i = j;
      continue;
    }
    if (c == '{' || (c == '(' && at(i + 1) == '*')) {
      i = skip_comment(i);
      blank_before = true;
      continue;
    }
    // Only ASCII letters, digits and '_' form words, so "NÃO" gives the word "N", a Bad token and
    // the word "O", the last two glued.
    if (IsLetter(c)) {
      std::size_t j = i + 1;
      while (j < n && (IsLetter(ch[j].c) || IsDigit(ch[j].c))) ++j;
      emit(Tk::Word, i, j);
      i = j;
      continue;
    }
    if (IsDigit(c)) {
      std::size_t j = i + 1;
      while (j < n && IsDigit(ch[j].c)) ++j;
      // A digit must follow the point, so "1..5" gives Int, "..", Int rather than a broken real.
      if (at(j) == '.' && IsDigit(at(j + 1))) {
        j += 2;
        while (j < n && IsDigit(ch[j].c)) ++j;
        emit(Tk::Real, i, j);
      } else {
        emit(Tk::Int, i, j);
      }
      i = j;
      continue;
    }
    if (c == '"') {
      // The longest literal: items are any character but the quote, or two quotes in a row.
      std::size_t j = i + 1, accept = 0;
      bool items = false;
      while (j < n) {
        if (ch[j].c == '"') {
          if (items) accept = j;
          if (at(j + 1) == '"') {
            items = true;
            j += 2;
            continue;
          }
          break;
        }
        items = true;
        ++j;
      }
      // Two quotes with nothing between them are not accepted either. Only the opening quote is
      // consumed, and the text after it is scanned afresh.
      if (accept == 0) {
        emit(Tk::Bad, i, i + 1);
        src.tokens.back().unclosed_quote = true;
        if (n - i > 254) src.tokens.back().overflow = true;
        ++i;
        continue;
      }
      emit(Tk::Str, i, accept + 1);
      // The length includes both quotes, so 253 characters between them already set the flag.
      if (accept + 1 - i >= 255) src.tokens.back().overflow = true;
      i = accept + 1;
      continue;
    }
    static constexpr std::array<std::string_view, 8> kPairs = {"<-", "<=", "<>", ">=", "..", "**", "->", ""};
    // Pairs go before single characters, or "<-" would split into "<" and "-".
    bool two = false;
    for (std::string_view p : kPairs)
      if (!p.empty() && c == p[0] && at(i + 1) == p[1]) two = true;
    if (two) {
      emit(Tk::Sym, i, i + 2);
      i += 2;
      continue;
    }
    static constexpr std::string_view kSingles = ":,.=>[<(-+]);/*^";
    emit(kSingles.find(c) != std::string_view::npos && c != '\x01' ? Tk::Sym : Tk::Bad, i, i + 1);
    ++i;
  }
  // The list always ends with this token, placed just after the last kept character of the last
  // line, even if a NUL stopped the scan earlier.
  Token end;
  end.kind = Tk::End;
  end.line = end.end_line = end.reported = last_line;
  end.col = end.end_col = src.chars.empty() ? 1 : static_cast<long>(src.chars.back().size()) + 1;
  src.tokens.push_back(end);
  return src;
}

}  // namespace diag
