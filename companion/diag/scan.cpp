// The source through the interpreter's scanner: the text goes in as one byte a character, the
// tokens come back with their lines and columns, and their texts are taken from the lines as
// written.
#include "diag/scan.h"

#include <array>

#include "base/encoding.h"
#include "diag/vocabulary.h"
#include "lexer/scan_text.h"

namespace diag {
namespace {

constexpr std::size_t kLineMax = 255;  // the scanner keeps this many characters of a line

Tk KindOf(::Token code) {
  switch (code) {
    case IDENT: return Tk::Word;
    case INT_CONST: return Tk::Int;
    case REAL_CONST: return Tk::Real;
    case STRING_CONST: return Tk::Str;
    case NEWLINE: return Tk::Newline;
    case BAD_CHAR: return Tk::Bad;
    case END_OF_INPUT: return Tk::End;
    default: return code >= kFirstToken && code < IDENT ? Tk::Word : Tk::Sym;
  }
}

// A place in the lines as the scanner keeps them, a line's end being one more column.
struct Place {
  long line = 1, col = 1;
};

bool Next(const Source& src, Place& p) {
  if (p.col <= static_cast<long>(src.chars[static_cast<std::size_t>(p.line - 1)].size())) {
    ++p.col;
    return true;
  }
  if (static_cast<std::size_t>(p.line) >= src.chars.size()) return false;
  ++p.line;
  p.col = 1;
  return true;
}

const std::string& CharAt(const Source& src, Place p) {
  static const std::string kLineEnd = "\n";
  const std::vector<std::string>& cps = src.chars[static_cast<std::size_t>(p.line - 1)];
  return static_cast<std::size_t>(p.col) <= cps.size() ? cps[static_cast<std::size_t>(p.col - 1)] : kLineEnd;
}

// The scanner's bytes from `from` on: an ASCII character as it is, any other as a byte that is no
// sign of the language (inside a literal or a comment, a character like any other); a line feed
// ends a line.
std::string ScannerBytes(const Source& src, Place from) {
  std::string bytes;
  for (std::size_t n = static_cast<std::size_t>(from.line - 1); n < src.chars.size(); ++n) {
    const std::vector<std::string>& cps = src.chars[n];
    for (std::size_t k = n + 1 == static_cast<std::size_t>(from.line) ? static_cast<std::size_t>(from.col - 1) : 0;
         k < cps.size(); ++k)
      bytes += cps[k].size() == 1 ? cps[k][0] : '\x80';
    bytes += '\n';
  }
  return bytes;
}

// The text of the `count` characters from the token's first one; the token's end is left on
// the last of them.
std::string TextOf(const Source& src, Token& t, std::size_t count) {
  std::string text;
  Place p{t.line, t.col};
  for (std::size_t k = 0; k < count; ++k) {
    if (p.line < 1 || static_cast<std::size_t>(p.line) > src.chars.size() || (k > 0 && !Next(src, p))) break;
    text += CharAt(src, p);
    t.end_line = p.line;
    t.end_col = p.col;
  }
  return text;
}

// The token of the scanner, read from `from` on.
Token Convert(const Source& src, const ScannedToken& s, Place from) {
  Token t;
  t.code = s.Code;
  t.kind = KindOf(s.Code);
  t.line = static_cast<long>(s.Line) + from.line - 1;
  t.col = static_cast<long>(s.Column) + (s.Line == 1 ? from.col - 1 : 0);
  t.end_line = t.line;
  t.end_col = t.col;
  t.text = TextOf(src, t, s.Text.size());
  // As the parser reports an error at it: a line break belongs to the line it ended.
  t.reported = static_cast<long>(s.LineNumber) + from.line - 1 - (t.kind == Tk::Newline ? 1 : 0);
  if (t.kind == Tk::Word) {
    t.up = Upper(t.text);
    t.keyword = s.Code != IDENT;
  }
  t.unclosed_quote = t.kind == Tk::Bad && t.text == "\"";
  return t;
}

// The match that reached the scanner's text limit. A run stops there; the reading goes on
// after it, for what follows the point where an earlier error stopped the run: a literal up to
// the quote that closes it, an unclosed quote alone, a word or number as far as it was read.
// False when nothing follows it.
bool PastLimit(const Source& src, Token& t, Place& after) {
  if (t.text.substr(0, 1) == "\"") {
    t.overflow = true;
    Place p{t.line, t.col};
    std::size_t count = 1;
    bool closed = false;
    while (Next(src, p)) {
      ++count;
      if (CharAt(src, p) == "\"") {
        closed = true;
        break;
      }
    }
    t.kind = closed ? Tk::Str : Tk::Bad;
    t.unclosed_quote = !closed;
    t.text = TextOf(src, t, closed ? count : 1);
  }
  after = {t.end_line, t.end_col};
  return Next(src, after);
}

}  // namespace

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find_first_of("\r\n", i);
    if (j == std::string_view::npos) j = text.size();
    lines.emplace_back(text.substr(i, j - i));
    if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
  return lines;
}

std::vector<std::string> CodePoints(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = enc::Utf8SequenceLength(static_cast<unsigned char>(s[i]));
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
  src.lines = Lines(text);
  for (const std::string& line : src.lines) {
    std::vector<std::string> cps = CodePoints(line);
    if (cps.size() > kLineMax) cps.resize(kLineMax);
    src.chars.push_back(std::move(cps));
  }
  Place from;
  for (;;) {
    const ScannedText scanned = ScanText(ScannerBytes(src, from), KeywordsOf(dialect));
    for (const ScannedToken& s : scanned.Tokens) {
      Token t = Convert(src, s, from);
      const Token* prev = src.tokens.empty() ? nullptr : &src.tokens.back();
      t.glued = prev != nullptr && prev->kind != Tk::Newline && prev->end_line == t.line && prev->end_col + 1 == t.col;
      src.tokens.push_back(std::move(t));
    }
    if (scanned.CommentOpen && !src.comment_open) {
      src.comment_open = true;
      src.comment_line = static_cast<long>(scanned.CommentLine) + from.line - 1;
      src.comment_col = static_cast<long>(scanned.CommentColumn) + (scanned.CommentLine == 1 ? from.col - 1 : 0);
    }
    if (!scanned.Limit || !PastLimit(src, src.tokens.back(), from)) break;
  }
  Token& end = src.tokens.back();
  if (end.kind != Tk::End) return src;
  // The end of the text for the scanner: a NUL, or past the last line.
  const std::size_t n = static_cast<std::size_t>(end.line);
  if (n >= 1 && n <= src.chars.size() && static_cast<std::size_t>(end.col) <= src.chars[n - 1].size() &&
      src.chars[n - 1][static_cast<std::size_t>(end.col - 1)] == std::string(1, '\0')) {
    src.nul_line = end.line;
    src.nul_col = end.col;
  }
  end.line = end.end_line = static_cast<long>(src.lines.size());
  end.col = end.end_col = src.chars.empty() ? 1 : static_cast<long>(src.chars.back().size()) + 1;
  end.text.clear();
  end.glued = false;
  return src;
}

}  // namespace diag
