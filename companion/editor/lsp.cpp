// `alg lsp`: a language server on standard input and output (JSON-RPC messages framed by
// Content-Length headers). Diagnostics come from the interpreter's own reading (editor/check.h);
// hover, completion, declarations and symbols from the diagnosis' scanner (diag/scan.h), the
// language's description (generated/language.h) and the grammar (parser/grammar.h).
//
// Positions are the protocol's: 0-based lines and UTF-16 code units. The text of a document is
// worked on as the client sends it (UTF-8); it is converted to code page 850 for the
// interpreter, as `alg` converts a UTF-8 file.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "base/events.h"
#include "common/subcommands.h"
#include "diag/diag.h"
#include "diag/scan.h"
#include "editor/check.h"
#include "editor/words.h"
#include "format/format.h"
#include "generated/language.h"
#include "parser/grammar.h"
#include "parser/token_names.h"
#include "teach/teach_util.h"

namespace editor {

namespace {

using alg::Json;

// ---- JSON out ----

std::string Q(std::string_view s) {
  std::string out;
  diag::JsonString(out, s);
  return out;
}

// The id of a request, written back as it came (a number or a text).
std::string IdText(const Json* id) {
  if (id == nullptr) return "null";
  if (id->kind == Json::String) return Q(id->text);
  if (id->kind == Json::Number) return std::to_string(static_cast<long long>(id->number));
  return "null";
}

// ---- Transport ----

class Transport {
 public:
  // The next message's body; false at the end of the input.
  bool Next(std::string& body) {
    for (;;) {
      if (Take(body)) return true;
      if (!Fill(-1)) return false;
    }
  }
  // True when a whole message is waiting (reads what has already arrived, never blocks).
  bool Waiting() {
    while (!Complete() && Fill(0)) {
    }
    return Complete();
  }
  void Send(const std::string& body) {
    const std::string head = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    Write(head);
    Write(body);
  }

 private:
  std::string buffer_;
  bool ended_ = false;

  static void Write(const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
      const ssize_t n = write(1, s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) std::exit(1);  // the client is gone (the folder of copies goes at the next start)
      done += static_cast<std::size_t>(n);
    }
  }
  // Reads what standard input has; waits `millis` (-1: as long as it takes). False at its end
  // or when nothing came in time.
  bool Fill(int millis) {
    if (ended_) return false;
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, millis) <= 0) return false;
    char buf[65536];
    const ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    buffer_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // The header's length, and where the body starts; false while the header is incomplete.
  bool Header(std::size_t& length, std::size_t& body_at) const {
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    length = 0;
    std::size_t pos = 0;
    while (pos < end) {
      std::size_t eol = buffer_.find("\r\n", pos);
      std::string_view line(buffer_.data() + pos, eol - pos);
      constexpr std::string_view kLength = "content-length:";
      std::string lower(line.substr(0, kLength.size()));
      for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (lower == kLength) length = std::strtoul(std::string(line.substr(kLength.size())).c_str(), nullptr, 10);
      pos = eol + 2;
    }
    body_at = end + 4;
    return true;
  }
  bool Complete() const {
    std::size_t length = 0, at = 0;
    return Header(length, at) && buffer_.size() >= at + length;
  }
  bool Take(std::string& body) {
    std::size_t length = 0, at = 0;
    if (!Header(length, at) || buffer_.size() < at + length) return false;
    body = buffer_.substr(at, length);
    buffer_.erase(0, at + length);
    return true;
  }
};

// ---- Text positions ----

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

// UTF-16 units of the first `chars` characters of `line` (all of it when it has fewer).
long Utf16Of(std::string_view line, long chars) {
  long units = 0;
  std::size_t i = 0;
  for (long n = 0; n < chars && i < line.size(); ++n) {
    const std::size_t len = enc::Utf8SequenceLength(static_cast<unsigned char>(line[i]));
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

long Utf16Length(std::string_view line) { return Utf16Of(line, static_cast<long>(line.size())); }

// The 0-based character at UTF-16 unit `units` of `line`.
long CharOfUtf16(std::string_view line, long units) {
  long chars = 0, seen = 0;
  std::size_t i = 0;
  while (i < line.size() && seen < units) {
    const std::size_t len = enc::Utf8SequenceLength(static_cast<unsigned char>(line[i]));
    seen += len == 4 ? 2 : 1;
    i += len;
    ++chars;
  }
  return chars;
}

std::string Position(long line0, long unit) {
  return "{\"line\":" + std::to_string(line0) + ",\"character\":" + std::to_string(unit) + "}";
}

std::string Range(long line0, long from, long line1, long to) {
  return "{\"start\":" + Position(line0, from) + ",\"end\":" + Position(line1, to) + "}";
}

// ---- The program's names ----

struct Declared {
  std::string name, up, type;
  long line = 0, col = 0, end_col = 0;  // 1-based characters, end inclusive
};

struct Outline {
  std::string program;               // the name after ALGORITMO; empty when none
  long program_line = 0, program_col = 0, program_end_col = 0;
  long first_line = 0, last_line = 0;  // ALGORITMO's line and FIM_ALGORITMO's
  std::vector<Declared> declared;
};

bool IsWord(const diag::Token& t, int token) { return t.kind == diag::Tk::Word && t.up == TokenName(token); }

Outline ReadOutline(const diag::Source& src) {
  Outline o;
  const auto& tk = src.tokens;
  bool in_declare = false;
  for (std::size_t i = 0; i < tk.size(); ++i) {
    const diag::Token& t = tk[i];
    if (IsWord(t, ALGORITMO) && o.first_line == 0) {
      o.first_line = t.line;
      if (i + 1 < tk.size() && tk[i + 1].kind == diag::Tk::Word && !tk[i + 1].keyword && tk[i + 1].line == t.line) {
        o.program = tk[i + 1].text;
        o.program_line = tk[i + 1].line;
        o.program_col = tk[i + 1].col;
        o.program_end_col = tk[i + 1].end_col;
      }
      continue;
    }
    if (IsWord(t, FIM_ALGORITMO)) o.last_line = t.end_line;
    if (IsWord(t, DECLARE)) {
      in_declare = true;
      continue;
    }
    if (!in_declare) continue;
    if (IsWord(t, FIM_DECLARE)) {
      in_declare = false;
      continue;
    }
    if (t.kind == diag::Tk::Newline) continue;
    // One declaration: names separated by commas, then the type up to the line's end.
    std::vector<std::size_t> names;
    std::size_t j = i;
    while (j < tk.size() && tk[j].kind == diag::Tk::Word && !tk[j].keyword) {
      names.push_back(j);
      if (j + 1 < tk.size() && tk[j + 1].kind == diag::Tk::Sym && tk[j + 1].text == ",") j += 2;
      else {
        ++j;
        break;
      }
    }
    std::string type;
    while (j < tk.size() && tk[j].kind != diag::Tk::Newline && tk[j].kind != diag::Tk::End) {
      if (!type.empty() && tk[j].kind == diag::Tk::Word && tk[j - 1].kind == diag::Tk::Word) type += ' ';
      type += tk[j].kind == diag::Tk::Word ? tk[j].up : tk[j].text;
      ++j;
    }
    for (std::size_t n : names)
      o.declared.push_back({tk[n].text, tk[n].up, type, tk[n].line, tk[n].col, tk[n].end_col});
    i = j > i ? j - 1 : i;
  }
  return o;
}

// The token under a position (1-based line, 0-based character), or nullptr.
const diag::Token* TokenAt(const diag::Source& src, long line, long ch) {
  for (const diag::Token& t : src.tokens) {
    if (t.kind == diag::Tk::Newline || t.kind == diag::Tk::End) continue;
    if (t.line == line && t.end_line == line && ch + 1 >= t.col && ch + 1 <= t.end_col + 1) {
      if (ch + 1 == t.end_col + 1 && t.kind != diag::Tk::Word) continue;  // just past a symbol
      return &t;
    }
  }
  return nullptr;
}

// ---- The language's words and snippets, by dialect ----

struct Vocabulary {
  std::vector<std::string> keywords;  // the reserved words the dialect's grammar uses
  struct Snippet {
    std::string label, word, body;
  };
  std::vector<Snippet> snippets;
};

const Grammar& GrammarOf(diag::Dialect d) { return d == diag::Dialect::Lite ? LiteGrammar() : FullGrammar(); }

// The words that follow a command's first word up to its block, as snippet text: names and
// expressions become placeholders, an optional part (a nonterminal that may be empty) is left
// out, a part with alternatives takes its shortest one on the same line.
void Expand(const Grammar& g, const language::Command& cmd, const std::vector<Symbol>& rhs, std::size_t from,
            std::string& out, int& slot, bool& body, int depth) {
  for (std::size_t i = from; i < rhs.size() && !body; ++i) {
    const Symbol s = rhs[i];
    if (!IsNonterminal(s) && std::find(cmd.Closers.begin(), cmd.Closers.end(), TokenName(s)) != cmd.Closers.end()) {
      body = true;  // the block ends here: the closer comes after the body
    } else if (s == IDENT) {
      out += " ${" + std::to_string(slot++) + ":nome}";
    } else if (s == Nt(ntExpr)) {
      out += " ${" + std::to_string(slot++) + ":expressão}";
    } else if (s == Nt(ntCommandList)) {
      body = true;
    } else if (IsNonterminal(s)) {
      const Production* shortest = nullptr;
      bool may_be_empty = false;
      for (const Production& p : g.Rules) {
        if (Nt(p.Lhs) != s) continue;
        if (p.Rhs.empty()) may_be_empty = true;
        if (std::find(p.Rhs.begin(), p.Rhs.end(), Symbol{NEWLINE}) != p.Rhs.end()) continue;
        if (shortest == nullptr || p.Rhs.size() < shortest->Rhs.size()) shortest = &p;
      }
      if (may_be_empty || shortest == nullptr || depth > 4) continue;
      Expand(g, cmd, shortest->Rhs, 0, out, slot, body, depth + 1);
    } else if (s != NEWLINE) {
      out += " ";
      out += TokenName(s);
    }
  }
}

// The production that begins with the token named `word`, or nullptr.
const Production* RuleOfWord(const Grammar& g, std::string_view word) {
  for (const Production& p : g.Rules)
    if (!p.Rhs.empty() && !IsNonterminal(p.Rhs[0]) && TokenName(p.Rhs[0]) == word) return &p;
  return nullptr;
}

Vocabulary MakeVocabulary(diag::Dialect d) {
  Vocabulary v;
  const Grammar& g = GrammarOf(d);
  std::set<std::string, std::less<>> used;
  for (const Production& p : g.Rules)
    for (Symbol s : p.Rhs)
      if (!IsNonterminal(s)) used.insert(std::string(TokenName(s)));
  for (std::string_view w : language::kReservedWords) {
    std::string_view token = w;
    for (const auto& o : language::kOtherSpellings)
      if (o.Word == w) token = o.Token;
    if (used.count(token) != 0) v.keywords.emplace_back(w);
  }
  for (const language::Command& c : language::kCommands) {
    if (c.Word.empty() || c.Closers[0].empty() || used.count(c.Word) == 0) continue;
    const Production* head = RuleOfWord(g, c.Word);
    if (head == nullptr) continue;
    for (std::string_view closer : c.Closers) {
      if (closer.empty()) continue;
      std::string text(c.Word);
      int slot = 1;
      bool body = false;
      Expand(g, c, head->Rhs, 1, text, slot, body, 0);
      if (!body) {  // the body comes after the head's own rule: the command's rule holds it
        for (const Production& p : g.Rules)
          if (!p.Rhs.empty() && IsNonterminal(p.Rhs[0]) && Nt(head->Lhs) == p.Rhs[0]) {
            bool more = false;
            std::string rest;
            Expand(g, c, p.Rhs, 1, rest, slot, more, 0);
            text += rest;
          }
      }
      text += "\n  $0\n";
      text += closer;
      if (const Production* end = RuleOfWord(g, closer); end != nullptr) {
        bool ignored = false;
        Expand(g, c, end->Rhs, 1, text, slot, ignored, 0);
      }
      v.snippets.push_back({std::string(c.Word) + " … " + std::string(closer), std::string(c.Word), text});
    }
  }
  return v;
}

const Vocabulary& VocabularyOf(diag::Dialect d) {
  static const Vocabulary full = MakeVocabulary(diag::Dialect::Full);
  static const Vocabulary lite = MakeVocabulary(diag::Dialect::Lite);
  return d == diag::Dialect::Lite ? lite : full;
}

// ---- Dialects ----

// `alg.dialeto` of a settings object: {"alg":{"dialeto":...}}, {"alg.dialeto":...} or {"dialeto":...}.
bool SettingDialect(const Json* settings, diag::Dialect& d) {
  if (settings == nullptr) return false;
  if (const Json* alg = settings->Get("alg"); alg != nullptr && alg->Has("dialeto"))
    return DialectName(alg->Text("dialeto"), d);
  if (settings->Has("alg.dialeto")) return DialectName(settings->Text("alg.dialeto"), d);
  if (settings->Has("dialeto")) return DialectName(settings->Text("dialeto"), d);
  return false;
}

// ---- The server ----

struct Document {
  std::string text;
  long version = 0;
  bool dirty = true;
  std::vector<Finding> findings;
};

class Server {
 public:
  explicit Server(std::string folder) : checker_(folder), folder_(std::move(folder)) {}
  int Run();

 private:
  Transport io_;
  Checker checker_;
  std::string folder_;
  std::map<std::string, Document> docs_;
  diag::Dialect setting_ = diag::Dialect::Full;
  bool shut_down_ = false;

  diag::Dialect DialectOf(const Document& doc) const {
    diag::Dialect d = setting_;
    FirstLineDialect(doc.text, d);
    return d;
  }
  void Reply(const Json* id, const std::string& result) {
    io_.Send("{\"jsonrpc\":\"2.0\",\"id\":" + IdText(id) + ",\"result\":" + result + "}");
  }
  void Fail(const Json* id, int code, std::string_view message) {
    io_.Send("{\"jsonrpc\":\"2.0\",\"id\":" + IdText(id) + ",\"error\":{\"code\":" + std::to_string(code) +
             ",\"message\":" + Q(message) + "}}");
  }
  void CheckDirty();
  void Publish(const std::string& uri, Document& doc);
  std::string DiagnosticJson(const Document& doc, const Finding& f) const;
  void Handle(const Json& msg);
  std::string Initialize(const Json* params);
  std::string Hover(const Document& doc, long line0, long unit) const;
  std::string Completion(const Document& doc) const;
  std::string Definition(const std::string& uri, const Document& doc, long line0, long unit) const;
  std::string Symbols(const Document& doc) const;
  std::string CodeActions(const std::string& uri, const Document& doc, long from0, long to0) const;
  std::string Formatting(const Document& doc) const;
};

std::string Server::Initialize(const Json* params) {
  if (params != nullptr) SettingDialect(params->Get("initializationOptions"), setting_);
  return "{\"capabilities\":{"
         "\"positionEncoding\":\"utf-16\","
         "\"textDocumentSync\":{\"openClose\":true,\"change\":1,\"save\":false},"
         "\"hoverProvider\":true,"
         "\"completionProvider\":{\"triggerCharacters\":[]},"
         "\"declarationProvider\":true,"
         "\"definitionProvider\":true,"
         "\"documentSymbolProvider\":true,"
         "\"codeActionProvider\":{\"codeActionKinds\":[\"quickfix\"]},"
         "\"documentFormattingProvider\":true"
         "},\"serverInfo\":{\"name\":\"alg lsp\",\"version\":\"1\"}}";
}

std::string Server::DiagnosticJson(const Document& doc, const Finding& f) const {
  const std::vector<std::string_view> lines = Lines(doc.text);
  const long line0 = std::max(0L, std::min(f.line, static_cast<long>(lines.size())) - 1);
  const std::string_view line = lines[static_cast<std::size_t>(line0)];
  long from = 0, to = Utf16Length(line);
  if (f.column > 0) {
    long end_char = f.column;  // one character, unless a token starts there
    const diag::Source src = diag::Scan(doc.text, DialectOf(doc));
    for (const diag::Token& t : src.tokens)
      if (t.line == f.line && t.col == f.column && t.kind != diag::Tk::Newline && t.kind != diag::Tk::End) {
        end_char = t.end_line == t.line ? t.end_col : static_cast<long>(diag::CodePoints(line).size());
        break;
      }
    from = Utf16Of(line, f.column - 1);
    to = std::max(from, Utf16Of(line, end_char));
  } else {
    while (from < to && (line[static_cast<std::size_t>(from)] == ' ' || line[static_cast<std::size_t>(from)] == '\t'))
      ++from;  // blanks are one unit each
  }
  std::string out = "{\"range\":" + Range(line0, from, line0, to);
  out += ",\"severity\":" + std::string(f.warning ? "2" : "1");
  out += ",\"code\":" + Q(f.code) + ",\"source\":\"alg\",\"message\":" + Q(f.message) + "}";
  return out;
}

void Server::Publish(const std::string& uri, Document& doc) {
  std::string list;
  for (const Finding& f : doc.findings) {
    if (!list.empty()) list += ',';
    list += DiagnosticJson(doc, f);
  }
  io_.Send("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":" + Q(uri) +
           ",\"version\":" + std::to_string(doc.version) + ",\"diagnostics\":[" + list + "]}}");
}

void Server::CheckDirty() {
  for (auto& [uri, doc] : docs_) {
    if (!doc.dirty) continue;
    doc.findings = checker_.Check(doc.text, DialectOf(doc));
    doc.dirty = false;
    Publish(uri, doc);
  }
}

std::string Server::Hover(const Document& doc, long line0, long unit) const {
  const std::vector<std::string_view> lines = Lines(doc.text);
  if (line0 < 0 || line0 >= static_cast<long>(lines.size())) return "null";
  const std::string_view line = lines[static_cast<std::size_t>(line0)];
  const diag::Source src = diag::Scan(doc.text, DialectOf(doc));
  const diag::Token* t = TokenAt(src, line0 + 1, CharOfUtf16(line, unit));
  if (t == nullptr || t->kind != diag::Tk::Word) return "null";
  std::string text;
  if (t->keyword) {
    text = t->up + ": " + std::string(WordMeaning(t->up));
  } else {
    const Outline o = ReadOutline(src);
    for (const Declared& d : o.declared)
      if (d.up == t->up) {
        text = "variável " + d.name + ": " + d.type + " (declarada na linha " + std::to_string(d.line) + ")";
        break;
      }
    if (text.empty() && !o.program.empty() && diag::Upper(o.program) == t->up)
      text = "algoritmo " + o.program + " (linha " + std::to_string(o.program_line) + ")";
    if (text.empty()) text = t->text + ": nome não declarado";
  }
  const std::string range = Range(line0, Utf16Of(line, t->col - 1), line0, Utf16Of(line, t->end_col));
  return "{\"contents\":{\"kind\":\"plaintext\",\"value\":" + Q(text) + "},\"range\":" + range + "}";
}

std::string Server::Completion(const Document& doc) const {
  const diag::Dialect d = DialectOf(doc);
  const diag::Source src = diag::Scan(doc.text, d);
  const Outline o = ReadOutline(src);
  std::string items;
  auto add = [&](const std::string& item) {
    if (!items.empty()) items += ',';
    items += item;
  };
  for (const Declared& v : o.declared)
    add("{\"label\":" + Q(v.name) + ",\"kind\":6,\"detail\":" + Q(v.type) + "}");
  const Vocabulary& voc = VocabularyOf(d);
  for (const std::string& w : voc.keywords)
    add("{\"label\":" + Q(w) + ",\"kind\":14,\"detail\":" + Q(WordMeaning(w)) + "}");
  for (const Vocabulary::Snippet& s : voc.snippets)
    add("{\"label\":" + Q(s.label) + ",\"kind\":15,\"filterText\":" + Q(s.word) + ",\"insertTextFormat\":2,\"insertText\":" +
        Q(s.body) + "}");
  return "{\"isIncomplete\":false,\"items\":[" + items + "]}";
}

std::string Server::Definition(const std::string& uri, const Document& doc, long line0, long unit) const {
  const std::vector<std::string_view> lines = Lines(doc.text);
  if (line0 < 0 || line0 >= static_cast<long>(lines.size())) return "null";
  const diag::Source src = diag::Scan(doc.text, DialectOf(doc));
  const diag::Token* t = TokenAt(src, line0 + 1, CharOfUtf16(lines[static_cast<std::size_t>(line0)], unit));
  if (t == nullptr || t->kind != diag::Tk::Word || t->keyword) return "null";
  const Outline o = ReadOutline(src);
  auto location = [&](long line, long col, long end_col) {
    const std::string_view l = lines[static_cast<std::size_t>(line - 1)];
    return "{\"uri\":" + Q(uri) + ",\"range\":" + Range(line - 1, Utf16Of(l, col - 1), line - 1, Utf16Of(l, end_col)) + "}";
  };
  for (const Declared& d : o.declared)
    if (d.up == t->up) return location(d.line, d.col, d.end_col);
  if (!o.program.empty() && diag::Upper(o.program) == t->up)
    return location(o.program_line, o.program_col, o.program_end_col);
  return "null";
}

std::string Server::Symbols(const Document& doc) const {
  const std::vector<std::string_view> lines = Lines(doc.text);
  const diag::Source src = diag::Scan(doc.text, DialectOf(doc));
  const Outline o = ReadOutline(src);
  if (o.first_line == 0) return "[]";
  auto span = [&](long line, long col, long end_col) {
    const std::string_view l = lines[static_cast<std::size_t>(line - 1)];
    return Range(line - 1, Utf16Of(l, col - 1), line - 1, Utf16Of(l, end_col));
  };
  std::string children;
  for (const Declared& d : o.declared) {
    if (!children.empty()) children += ',';
    const std::string r = span(d.line, d.col, d.end_col);
    children += "{\"name\":" + Q(d.name) + ",\"detail\":" + Q(d.type) + ",\"kind\":13,\"range\":" + r +
                ",\"selectionRange\":" + r + "}";
  }
  const long last = std::min(o.last_line > 0 ? o.last_line : static_cast<long>(lines.size()), static_cast<long>(lines.size()));
  const std::string whole = Range(o.first_line - 1, 0, last - 1, Utf16Length(lines[static_cast<std::size_t>(last - 1)]));
  const std::string name = o.program.empty() ? std::string(TokenName(ALGORITMO)) : o.program;
  const std::string selection = o.program.empty() ? whole : span(o.program_line, o.program_col, o.program_end_col);
  return "[{\"name\":" + Q(name) + ",\"detail\":" + Q(TokenName(ALGORITMO)) + ",\"kind\":2,\"range\":" + whole +
         ",\"selectionRange\":" + selection + ",\"children\":[" + children + "]}]";
}

std::string Server::CodeActions(const std::string& uri, const Document& doc, long from0, long to0) const {
  const std::vector<std::string_view> lines = Lines(doc.text);
  std::string list;
  for (const Finding& f : doc.findings) {
    if (!f.fix_checked || f.line - 1 < from0 || f.line - 1 > to0) continue;
    if (f.line > static_cast<long>(lines.size())) continue;
    const long line0 = f.line - 1;
    const std::string edit = "{\"range\":" + Range(line0, 0, line0, Utf16Length(lines[static_cast<std::size_t>(line0)])) +
                             ",\"newText\":" + Q(f.fixed_line) + "}";
    if (!list.empty()) list += ',';
    list += "{\"title\":" + Q("Corrigir a linha " + std::to_string(f.line) + ": " + f.fixed_line) +
            ",\"kind\":\"quickfix\",\"isPreferred\":true,\"diagnostics\":[" + DiagnosticJson(doc, f) +
            "],\"edit\":{\"changes\":{" + Q(uri) + ":[" + edit + "]}}}";
  }
  return "[" + list + "]";
}

void Server::Handle(const Json& msg) {
  const std::string method = msg.Text("method");
  const Json* id = msg.Get("id");
  const Json* params = msg.Get("params");
  const Json empty;
  const Json& p = params != nullptr ? *params : empty;
  const Json* td = p.Get("textDocument");
  const std::string uri = td != nullptr ? td->Text("uri") : std::string();
  auto doc = docs_.find(uri);
  const Json* pos = p.Get("position");
  const long line0 = pos != nullptr ? static_cast<long>(pos->Int("line")) : 0;
  const long unit = pos != nullptr ? static_cast<long>(pos->Int("character")) : 0;

  if (method == "initialize") return Reply(id, Initialize(params));
  if (method == "shutdown") {
    shut_down_ = true;
    return Reply(id, "null");
  }
  if (method == "textDocument/didOpen" && td != nullptr) {
    Document& d = docs_[uri];
    d.text = td->Text("text");
    d.version = td->Int("version");
    d.dirty = true;
    return;
  }
  if (method == "textDocument/didChange" && doc != docs_.end()) {
    if (const Json* changes = p.Get("contentChanges"); changes != nullptr && !changes->items.empty())
      doc->second.text = changes->items.back().Text("text");
    doc->second.version = td->Int("version");
    doc->second.dirty = true;
    return;
  }
  if (method == "textDocument/didClose" && doc != docs_.end()) {
    docs_.erase(doc);
    io_.Send("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":" + Q(uri) +
             ",\"diagnostics\":[]}}");
    return;
  }
  if (method == "workspace/didChangeConfiguration") {
    if (SettingDialect(p.Get("settings"), setting_))
      for (auto& entry : docs_) entry.second.dirty = true;
    return;
  }
  if (id == nullptr) return;  // another notification: nothing to do
  if (doc == docs_.end() && method.rfind("textDocument/", 0) == 0) return Reply(id, "null");
  if (method == "textDocument/hover") return Reply(id, Hover(doc->second, line0, unit));
  if (method == "textDocument/completion") return Reply(id, Completion(doc->second));
  if (method == "textDocument/definition" || method == "textDocument/declaration")
    return Reply(id, Definition(uri, doc->second, line0, unit));
  if (method == "textDocument/documentSymbol") return Reply(id, Symbols(doc->second));
  if (method == "textDocument/formatting") {
    CheckDirty();  // a rejected program is left as it is
    return Reply(id, Formatting(doc->second));
  }
  if (method == "textDocument/codeAction") {
    CheckDirty();  // the actions belong to the text as it is now
    const Json* range = p.Get("range");
    const Json* start = range != nullptr ? range->Get("start") : nullptr;
    const Json* end = range != nullptr ? range->Get("end") : nullptr;
    const long from0 = start != nullptr ? static_cast<long>(start->Int("line")) : 0;
    const long to0 = end != nullptr ? static_cast<long>(end->Int("line")) : from0;
    return Reply(id, CodeActions(uri, doc->second, from0, to0));
  }
  Fail(id, -32601, "método desconhecido: " + method);
}

// The formatted text (the formatter of `alg formata`) as one edit of the whole document; no
// edit when the program is rejected (its error's line would move), when the text holds a
// character code page 850 lacks, when the formatter refuses it or when it is formatted already.
std::string Server::Formatting(const Document& doc) const {
  for (const Finding& f : doc.findings)
    if (!f.warning) return "[]";
  std::vector<std::size_t> bad_lines;
  const std::string cp850 = enc::Utf8ToCp850(doc.text, &bad_lines);
  if (!bad_lines.empty()) return "[]";
  const formatter::Result r = formatter::Format(
      cp850, DialectOf(doc) == diag::Dialect::Lite ? formatter::Dialect::Lite : formatter::Dialect::Full);
  if (!r.ok) return "[]";
  const std::string text = enc::Cp850ToUtf8(r.text);
  if (text == doc.text) return "[]";
  const std::vector<std::string_view> lines = Lines(doc.text);
  const long last = static_cast<long>(lines.size()) - 1;
  return "[{\"range\":" + Range(0, 0, last, Utf16Length(lines.back())) + ",\"newText\":" + Q(text) + "}]";
}

int Server::Run() {
  std::string body;
  for (;;) {
    // The checks wait until every message that has arrived is handled: a burst of changes
    // is read once, as it stands after the last one.
    if (!io_.Waiting()) CheckDirty();
    if (!io_.Next(body)) return shut_down_ ? 0 : 1;
    Json msg;
    if (!alg::ParseJsonLine(body, msg)) {
      io_.Send("{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":\"JSON inválido\"}}");
      continue;
    }
    if (msg.Text("method") == "exit") return shut_down_ ? 0 : 1;
    Handle(msg);
  }
}

}  // namespace

}  // namespace editor

int LspMain(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--stdio") continue;  // the transport clients name; it is the only one
    if (a == "-h" || a == "--ajuda" || a == "--help") {
      std::fputs("uso: alg lsp [--stdio]\n"
                 "  servidor da linguagem (Language Server Protocol) na entrada e na saída padrão;\n"
                 "  dialeto: alg.dialeto = \"completo\" ou \"reduzido\" nas opções do editor, ou um\n"
                 "  comentário { dialeto: reduzido } na primeira linha do programa.\n",
                 stdout);
      return 0;
    }
    std::fprintf(stderr, "alg lsp: opção desconhecida: %s\n", argv[i]);
    return 2;
  }
  // A client that goes away, or an interpreter that ends before it read its file name, is
  // seen as a failed write, not as a signal that ends the server.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string folder = teach::MakeTempFolder("alg-lsp-");
  if (folder.empty()) {
    std::fputs("alg lsp: não foi possível criar uma pasta temporária.\n", stderr);
    return 3;
  }
  int status = editor::Server(folder).Run();
  teach::RemoveTree(folder);
  return status;
}
