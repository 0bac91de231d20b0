// The formatter: the interpreter's scanner reads the tokens (ScanText of src/lexer), the gaps
// between them hold the blanks and the comments, and the program is laid out again from these
// pieces. The blocks come from the command list of the language's description (each command's
// word and closers); the result is read once more and must give the same tokens, comments and
// line breaks as the layout intends, or the text is left as it was.
#include "format/format.h"

#include <algorithm>
#include <set>

#include "generated/language.h"
#include "lexer/input.h"
#include "lexer/keyword_list.h"
#include "lexer/scan_text.h"
#include "lexer/scanner.h"
#include "lite/lite_words.h"

namespace formatter {
namespace {

constexpr std::size_t kIndent = 2;

constexpr auto kLiteWords = KeywordsWithout(kAllKeywords, kLiteFreeWords);
const KeywordTable kFullTable = {kAllKeywords.data(), static_cast<int>(kAllKeywords.size())};
const KeywordTable kLiteTable = {kLiteWords.data(), static_cast<int>(kLiteWords.size())};

const KeywordTable& TableOf(Dialect d) { return d == Dialect::Lite ? kLiteTable : kFullTable; }

constexpr bool IsReservedToken(Token t) {
#define ALG_RESERVED_CASE(name, code) \
  if (t == name) return true;
#define ALG_OTHER_CASE(name, code)
  ALG_TOKENS(ALG_RESERVED_CASE, ALG_OTHER_CASE)
#undef ALG_RESERVED_CASE
#undef ALG_OTHER_CASE
  return false;
}

// Where each line of the text begins, read as the interpreter's reader reads lines: a line
// ends at a line feed, a carriage return and a line feed, or a carriage return alone.
struct Lines {
  std::vector<std::size_t> starts;  // starts[k]: the offset of line k + 1
  std::vector<std::size_t> lengths;  // without the line end

  std::uint64_t LineOf(std::size_t offset) const {
    auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    return static_cast<std::uint64_t>(it - starts.begin());
  }
};

Lines SplitLines(std::string_view text) {
  Lines l;
  std::size_t i = 0;
  while (i < text.size()) {
    l.starts.push_back(i);
    std::size_t j = i;
    while (j < text.size() && text[j] != '\n' && text[j] != '\r') ++j;
    l.lengths.push_back(j - i);
    if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
  return l;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\n' || c == '\r'; }

Pieces Fail(Pieces s, std::string why, std::uint64_t line) {
  s.ok = false;
  s.why = std::move(why);
  s.line = line;
  return s;
}

}  // namespace

Pieces ReadPieces(std::string_view text, Dialect dialect) {
  Pieces s;
  const Lines lines = SplitLines(text);
  if (text.find('\0') != std::string_view::npos)
    return Fail(s, "o texto tem um caractere nulo", lines.LineOf(text.find('\0')));
  for (std::size_t k = 0; k < lines.starts.size(); ++k) {
    // The reader keeps 255 characters of a line, and a token that fills them stops the run
    // (a scanner limit): the formatter takes lines shorter than that.
    if (lines.lengths[k] >= static_cast<std::size_t>(lex::kLineMax))
      return Fail(s, "a linha tem 255 caracteres ou mais, o limite do leitor do interpretador", k + 1);
    if (text[lines.starts[k]] == static_cast<char>(lex::kEndOfFileMark))
      return Fail(s, "a linha começa com o caractere 26, onde o interpretador para de ler", k + 1);
  }
  const ScannedText scanned = ::ScanText(text, TableOf(dialect));
  if (scanned.Limit)
    return Fail(s, "o leitor do interpretador para neste programa (" + scanned.LimitMessage + ")",
                scanned.Tokens.empty() ? 0 : scanned.Tokens.back().Line);
  if (scanned.CommentOpen) return Fail(s, "um comentário que não termina", scanned.CommentLine);
  unsigned newlines = 0;
  for (const ScannedToken& t : scanned.Tokens) {
    if (t.Code == END_OF_INPUT) break;
    if (t.Code == NEWLINE) {
      ++newlines;
      continue;
    }
    if (t.Code == BAD_CHAR) return Fail(s, "um caractere que a linguagem não lê", t.Line);
    if (t.Line == 0 || t.Line > lines.starts.size() || t.Column == 0)
      return Fail(s, "um símbolo fora das linhas do texto", t.Line);
    // The token's characters in the text: a line break among them (a text between quotes
    // that goes on in the next line) is the text's own line end.
    const std::size_t begin = lines.starts[t.Line - 1] + t.Column - 1;
    std::size_t end = begin;
    for (char c : t.Text) {
      if (c == '\n' && end < text.size() && (text[end] == '\n' || text[end] == '\r')) {
        end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
      } else if (end < text.size() && text[end] == c) {
        ++end;
      } else {
        return Fail(s, "um símbolo que não está no texto como o leitor o leu", t.Line);
      }
    }
    s.tokens.push_back({t.Code, false, begin, end, t.Line, newlines});
    newlines = 0;
  }
  s.newlines_at_end = newlines;

  // The comments, between the tokens.
  std::vector<Lexeme> all;
  std::size_t at = 0;
  // A comment's newlines_before stays 0: the line breaks are the tokens' own.
  auto gap = [&](std::size_t until) -> bool {
    while (at < until) {
      if (IsBlank(text[at])) {
        ++at;
        continue;
      }
      std::size_t p;
      if (text[at] == '{') {
        p = at + 1;
      } else if (text.compare(at, 2, "(*") == 0) {
        p = at + 2;
      } else {
        return false;
      }
      // A comment ends at the first "}" or "*)", whichever began it.
      std::size_t end = std::string_view::npos;
      for (std::size_t i = p; i < text.size(); ++i) {
        if (text[i] == '}') {
          end = i + 1;
          break;
        }
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == ')') {
          end = i + 2;
          break;
        }
      }
      if (end == std::string_view::npos || end > until) {
        s.why = "um comentário que não termina";
        s.line = lines.LineOf(at);
        return false;
      }
      all.push_back({BAD_CHAR, true, at, end, lines.LineOf(at), 0});
      at = end;
    }
    return true;
  };
  for (const Lexeme& t : s.tokens) {
    if (!gap(t.begin)) return Fail(s, s.why.empty() ? "um caractere que a linguagem não lê" : s.why, s.line ? s.line : t.line);
    all.push_back(t);
    at = t.end;
  }
  if (!gap(text.size())) return Fail(s, s.why.empty() ? "um caractere que a linguagem não lê" : s.why, s.line);
  s.tokens = std::move(all);
  s.ok = true;
  return s;
}

namespace {

// The words of the blocks, from the command list: the word that opens each block and the
// words that close it. A command begins at a command's word.
struct Blocks {
  std::set<int> command_words;
  std::vector<std::pair<int, std::vector<int>>> openers;  // opener, its closers
  std::set<int> closers;

  explicit Blocks(const KeywordTable& table) {
    for (const language::Command& c : language::kCommands) {
      Token word;
      if (c.Word.empty() || !LookupKeyword(table, c.Word, word)) continue;
      command_words.insert(word);
      std::vector<int> close;
      for (std::string_view w : c.Closers) {
        Token t;
        if (!w.empty() && LookupKeyword(table, w, t)) close.push_back(t);
      }
      if (close.empty()) continue;
      openers.push_back({word, close});
      closers.insert(close.begin(), close.end());
    }
  }
  const std::vector<int>* ClosersOf(int opener) const {
    for (const auto& o : openers)
      if (o.first == opener) return &o.second;
    return nullptr;
  }
};

// The word that ends one branch of a block and begins the next (the grammar's if_bodies), and
// the word that may follow a block's head on the next line (the grammar's then_keyword).
constexpr Token kBranchWord = SENAO;
constexpr Token kHeadEndWord = ENTAO;

struct OutLine {
  std::vector<std::size_t> pieces;  // indices into the scan's tokens
  bool blank_before = false;
  std::size_t indent = 0;
};

bool EndsOperand(Token t) {
  return t == IDENT || t == INT_CONST || t == REAL_CONST || t == STRING_CONST || t == RPAREN || t == RBRACKET;
}

// The minus at k is a sign: no operand ends before it on its line.
bool IsSign(const std::vector<Lexeme>& p, std::size_t k) {
  if (p[k].newlines_before != 0) return true;
  for (std::size_t j = k; j-- > 0;) {
    if (p[j].comment) continue;
    return !EndsOperand(p[j].code);
  }
  return true;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return u;
}

Result Failure(std::string why, std::uint64_t line) {
  Result r;
  r.why = std::move(why);
  r.line = line;
  return r;
}

std::string_view LineEndOf(std::string_view text) {
  const std::size_t k = text.find_first_of("\r\n");
  if (k == std::string_view::npos || text[k] == '\n') return "\n";
  return k + 1 < text.size() && text[k + 1] == '\n' ? "\r\n" : "\r";
}

}  // namespace

Result Format(std::string_view text, Dialect dialect) {
  const Pieces scan = ReadPieces(text, dialect);
  if (!scan.ok) return Failure(scan.why, scan.line);
  const std::vector<Lexeme>& p = scan.tokens;
  const Blocks blocks(TableOf(dialect));
  for (const Lexeme& t : p)
    if (t.newlines_before > 1)
      return Failure("uma linha que só tem brancos com o caractere 12 (avanço de página), que o interpretador lê como uma linha a mais", t.line - 1);

  // The line breaks the layout keeps, adds (a command after a block's head on its line) and
  // takes away (the head's last word alone on the next line), as the scanner will see them.
  std::vector<unsigned> expect_newlines(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) expect_newlines[i] = p[i].newlines_before;

  std::vector<OutLine> out;
  auto first_token = [&](const OutLine& l) -> const Lexeme* {
    for (std::size_t k : l.pieces)
      if (!p[k].comment) return &p[k];
    return nullptr;
  };
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (out.empty()) {
      out.push_back({{i}, false, 0});
      continue;
    }
    const Lexeme& prev = p[i - 1];
    const Lexeme& cur = p[i];
    const std::string_view between = text.substr(prev.end, cur.begin - prev.end);
    std::size_t breaks = 0;
    for (std::size_t k = 0; k < between.size(); ++k)
      if (between[k] == '\n' || (between[k] == '\r' && (k + 1 == between.size() || between[k + 1] != '\n'))) ++breaks;
    const Lexeme* head = first_token(out.back());
    if (breaks > 0) {
      if (!cur.comment && cur.code == kHeadEndWord && !prev.comment && head != nullptr) {
        out.back().pieces.push_back(i);
        expect_newlines[i] = 0;
        continue;
      }
      out.push_back({{i}, breaks >= 2, 0});
      continue;
    }
    // On the same line: a command, a closer or a branch word after a block's head (or after
    // a branch word) goes to a line of its own.
    const bool after_head =
        head != nullptr && (blocks.ClosersOf(head->code) != nullptr || head->code == kBranchWord);
    const bool starts_command = !cur.comment && (blocks.command_words.count(cur.code) != 0 || blocks.closers.count(cur.code) != 0 ||
                                                 cur.code == kBranchWord ||
                                                 (cur.code == IDENT && i + 1 < p.size() && p[i + 1].code == ASSIGN));
    if (after_head && starts_command) {
      out.push_back({{i}, false, 0});
      expect_newlines[i] = 1;
      continue;
    }
    out.back().pieces.push_back(i);
  }

  // The indentation: one step per open block.
  struct Open {
    int word;
    std::uint64_t line;
  };
  std::vector<Open> open;
  for (OutLine& l : out) {
    const Lexeme* t = first_token(l);
    if (t == nullptr) {
      l.indent = open.size();
      continue;
    }
    if (blocks.closers.count(t->code) != 0) {
      if (open.empty()) return Failure("um fim de bloco sem bloco aberto", t->line);
      const std::vector<int>& close = *blocks.ClosersOf(open.back().word);
      if (std::find(close.begin(), close.end(), t->code) == close.end())
        return Failure("um fim de bloco que não é o do bloco aberto na linha " + std::to_string(open.back().line), t->line);
      open.pop_back();
      l.indent = open.size();
    } else if (t->code == kBranchWord) {
      if (open.empty()) return Failure("uma palavra de bloco fora de um bloco", t->line);
      l.indent = open.size() - 1;
    } else {
      l.indent = open.size();
    }
    if (blocks.ClosersOf(t->code) != nullptr) open.push_back({t->code, t->line});
  }
  if (!open.empty()) return Failure("um bloco que não se fecha", open.back().line);

  // The text.
  const std::string_view eol = LineEndOf(text);
  std::string result;
  for (std::size_t n = 0; n < out.size(); ++n) {
    const OutLine& l = out[n];
    if (l.blank_before && n > 0) result += eol;
    result.append(l.indent * kIndent, ' ');
    for (std::size_t k = 0; k < l.pieces.size(); ++k) {
      const std::size_t i = l.pieces[k];
      const Lexeme& cur = p[i];
      if (k > 0) {
        const Lexeme& prev = p[l.pieces[k - 1]];
        bool blank = true;
        if (!cur.comment && !prev.comment) {
          const Token a = prev.code, b = cur.code;
          // A minus is a sign where no operand ends before it.
          const bool sign = a == MINUS && IsSign(p, i - 1);
          if (b == COMMA || b == RPAREN || b == RBRACKET || b == LBRACKET || b == DOT || b == DOTDOT || b == COLON ||
              b == SEMICOLON || a == LPAREN || a == LBRACKET || a == DOTDOT || sign)
            blank = false;
        }
        if (blank) result += ' ';
      }
      const std::string_view written = text.substr(cur.begin, cur.end - cur.begin);
      if (!cur.comment && IsReservedToken(cur.code)) {
        result += Upper(written);
      } else {
        result += written;
      }
    }
    result += eol;
  }

  // The result is checked: no line too long for the reader, and the same pieces.
  const Pieces again = ReadPieces(result, dialect);
  if (!again.ok) {
    // A line the indentation made too long (a comment of many lines keeps its own).
    return Failure("o programa formatado não seria lido como o original (" + again.why + ")", 0);
  }
  if (again.tokens.size() != p.size()) return Failure("o formatador mudaria os símbolos do programa", 0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Lexeme& a = p[i];
    const Lexeme& b = again.tokens[i];
    std::string_view ta = text.substr(a.begin, a.end - a.begin), tb = std::string_view(result).substr(b.begin, b.end - b.begin);
    const bool same_text = a.comment || !IsReservedToken(a.code) ? ta == tb : Upper(ta) == tb;
    if (a.code != b.code || a.comment != b.comment || !same_text || expect_newlines[i] != b.newlines_before)
      return Failure("o formatador mudaria a leitura do programa", a.line);
  }
  if (again.newlines_at_end != scan.newlines_at_end && !p.empty())
    return Failure("o formatador mudaria a leitura do fim do programa", 0);
  Result r;
  r.ok = true;
  r.text = std::move(result);
  return r;
}

}  // namespace formatter
