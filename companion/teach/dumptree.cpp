// The reader of PROG.DMP: a recursive descent over its lines, one function per record kind,
// each checking that its lines stand at its level. Depth is bounded by kMaxDepth, a line by
// kLineMax; the lines are taken from the dump one at a time.
#include "teach/dumptree.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/encoding.h"
#include "generated/language.h"

namespace dumptree {
namespace {

constexpr std::size_t kMaxDepth = 10000;
// No line of a dump comes near this (a name or a text holds 255 characters at most).
constexpr std::size_t kLineMax = 1 << 16;
constexpr std::size_t kPullSize = 1 << 16;

// A text value in double quotes, as the source would write it: quotes doubled, backslashes
// and control characters as escapes (a NUL or a line end must not reach a terminal or Graphviz).
std::string Quoted(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"') out += "\"\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\b') out += "\\b";
    else if (u < 32 || u == 127) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

struct Line {
  std::size_t Indent = 0;
  std::string Text;  // UTF-8, without the indentation and the CR LF
  std::size_t Number = 0;  // the physical line where it begins (line feeds in values count)
};

// The logical lines of a dump, read as they are needed: a line that does not begin with a
// blank continues a text value that held a CR LF of its own.
class Lines {
 public:
  explicit Lines(const Pull& pull) : pull_(pull) { Advance(); }

  bool AtEnd() const { return !has_cur_; }
  const Line& Cur() const { return cur_; }
  // The physical number of the current line, or of the line after the last at the end.
  std::size_t Number() const { return has_cur_ ? cur_.Number : number_; }
  const std::string& Error() const { return error_; }
  bool ReadFailed() const { return read_failed_; }

  void Advance() {
    has_cur_ = false;
    if (!error_.empty() || read_failed_) return;
    std::string_view raw;
    if (!NextRaw(raw)) return;
    std::size_t indent = 0;
    while (indent < raw.size() && raw[indent] == ' ') ++indent;
    std::string_view text = raw.substr(indent);
    // Only a text value may hold a line feed of its own (a string literal across lines).
    if (text.find('\n') != std::string_view::npos && text.substr(0, 9) != "->Valor: ") {
      FormatError(number_);
      return;
    }
    cur_.Indent = indent;
    cur_.Text = enc::Cp850ToUtf8(text);
    cur_.Number = number_;
    Count(raw);
    const bool value = cur_.Text.rfind("->Valor: ", 0) == 0;
    while (value && PeekContinuation(raw)) {
      cur_.Text += "\r\n" + enc::Cp850ToUtf8(raw);
      if (cur_.Text.size() > kLineMax) {
        FormatError(cur_.Number);
        return;
      }
      Count(raw);
    }
    has_cur_ = true;
  }

 private:
  const Pull& pull_;
  std::vector<char> chunk_;  // what one pull fills
  std::string buf_;          // the lines not yet taken
  std::size_t pos_ = 0;
  bool eof_ = false, read_failed_ = false;
  bool has_cur_ = false;
  Line cur_;
  std::size_t number_ = 1;  // the physical number of the next raw line
  std::string error_;

  void FormatError(std::size_t number) {
    error_ = "linha " + std::to_string(number) + ": não termina com CR LF, como as linhas de um dump";
  }

  void Count(std::string_view raw) {
    for (char ch : raw) number_ += ch == '\n';
    ++number_;
  }

  // The bytes up to the next CR LF, which is consumed; false at the end (a rest without one
  // is a format error).
  bool NextRaw(std::string_view& raw) {
    std::size_t end;
    if (!Find(end)) return false;
    raw = std::string_view(buf_).substr(pos_, end - pos_);
    pos_ = end + 2;
    return true;
  }

  // The next raw line when it continues a value: it does not begin with a blank. A bad
  // next line is kept in `error_` and met when the reading reaches it.
  bool PeekContinuation(std::string_view& raw) {
    std::size_t end;
    if (!Find(end)) return false;
    if (end > pos_ && buf_[pos_] == ' ') return false;
    raw = std::string_view(buf_).substr(pos_, end - pos_);
    pos_ = end + 2;
    return true;
  }

  // Where the CR LF that ends the line at pos_ begins, reading more as needed.
  bool Find(std::size_t& end) {
    std::size_t from = pos_;
    for (;;) {
      std::size_t at = buf_.find("\r\n", from);
      if (at != std::string::npos) {
        end = at;
        return true;
      }
      from = buf_.size() > pos_ ? buf_.size() - 1 : pos_;  // a CR may end what is read so far
      if (buf_.size() - pos_ > kLineMax || eof_) {
        if (buf_.size() > pos_) FormatError(number_);  // a rest without its CR LF
        return false;
      }
      if (pos_ > 0) {
        buf_.erase(0, pos_);
        from -= pos_;
        pos_ = 0;
      }
      if (chunk_.empty()) chunk_.resize(kPullSize);
      long n = pull_(chunk_.data(), chunk_.size());
      if (n > 0) buf_.append(chunk_.data(), static_cast<std::size_t>(n));
      if (n < 0) {
        read_failed_ = true;
        return false;
      }
      if (n == 0) eof_ = true;
    }
  }
};

class Reader {
 public:
  Reader(Lines& lines, const Visitor& visit) : lines_(lines), visit_(visit) {}

  Outcome Run(std::string& error) {
    Routine(0, 0, "", 0);
    if (ok() && !lines_.AtEnd()) Fail("sobra texto depois do fim da rotina principal");
    if (lines_.ReadFailed()) return Outcome::ReadError;
    if (stopped_) return Outcome::Stopped;
    // A bad line reached ends the reading where it stands; one only looked ahead at is not.
    if (!lines_.Error().empty() && (error_.empty() || lines_.AtEnd())) error_ = lines_.Error();
    if (error_.empty()) return Outcome::Read;
    error = error_;
    return Outcome::NotADump;
  }

 private:
  Lines& lines_;
  const Visitor& visit_;
  std::string error_;
  bool stopped_ = false;

  bool ok() const { return error_.empty() && !stopped_; }

  static std::size_t Indent(unsigned level) { return (level % 256) + 1; }

  void FailAt(std::size_t number, const std::string& why) {
    if (!ok()) return;
    error_ = "linha " + std::to_string(number) + ": " + why;
  }
  void Fail(const std::string& why) { FailAt(lines_.Number(), why); }

  const Line* Here() const { return lines_.AtEnd() ? nullptr : &lines_.Cur(); }

  // The next line stands at `level` and its text begins with `prefix`.
  bool Next(unsigned level, std::string_view prefix) const {
    const Line* l = Here();
    return l != nullptr && l->Indent == Indent(level) && std::string_view(l->Text).substr(0, prefix.size()) == prefix;
  }

  bool NextExactly(unsigned level, std::string_view text) const {
    const Line* l = Here();
    return l != nullptr && l->Indent == Indent(level) && l->Text == text;
  }

  // Consumes the line `text` at `level`, or fails naming what was expected.
  bool Expect(unsigned level, std::string_view text) {
    if (!ok()) return false;
    if (NextExactly(level, text)) {
      lines_.Advance();
      return true;
    }
    const Line* l = Here();
    if (l == nullptr) Fail("o dump termina antes de \"" + std::string(text) + "\"");
    else
      Fail("esperava \"" + std::string(text) + "\" com " + std::to_string(Indent(level)) +
           " espaço(s) antes, encontrou \"" + l->Text + "\" com " + std::to_string(l->Indent));
    return false;
  }

  // The rest of a line at `level` that begins with `prefix`, consumed; `number` is its line.
  bool Take(unsigned level, std::string_view prefix, std::string& rest, std::size_t* number = nullptr) {
    if (!ok()) return false;
    if (Next(level, prefix)) {
      if (number != nullptr) *number = lines_.Number();
      rest = lines_.Cur().Text.substr(prefix.size());
      lines_.Advance();
      return true;
    }
    const Line* l = Here();
    if (l == nullptr) Fail("o dump termina antes de \"" + std::string(prefix) + "...\"");
    else Fail("esperava \"" + std::string(prefix) + "...\", encontrou \"" + l->Text + "\"");
    return false;
  }

  // Hands a node over. `depth` is its nesting in the dump (bounded), `shown` its depth in the
  // tree: a write item or a value operand stands in its parent's place for what it holds.
  bool Emit(Kind k, std::string title, std::string type, std::string value, std::string_view edge,
            std::size_t depth, std::size_t shown) {
    if (!ok()) return false;
    if (depth > kMaxDepth) {
      Fail("a árvore tem mais de " + std::to_string(kMaxDepth) + " níveis, funda demais para alg arvore");
      return false;
    }
    Record r{k, std::move(title), std::move(type), std::move(value)};
    if (!visit_(r, edge, shown)) stopped_ = true;
    return ok();
  }

  void Routine(unsigned level, std::size_t depth, std::string_view edge, std::size_t shown) {
    std::string name;
    if (!Take(level, "Rotina ", name)) return;
    if (!Emit(Kind::Routine, "Rotina " + name, {}, {}, edge, depth, shown)) return;
    const unsigned inner = level + 4;
    if (NextExactly(level, "->SubRotinas")) {
      lines_.Advance();
      int n = 0;
      do Routine(inner, depth + 1, "sub-rotina " + std::to_string(++n), shown + 1);
      while (ok() && Next(inner, "Rotina "));
    }
    if (ok() && NextExactly(level, "->Variáveis")) {
      lines_.Advance();
      do Variable(inner, depth + 1, "variável", shown + 1);
      while (ok() && Next(inner, "Variável "));
    }
    if (ok() && NextExactly(level, "->Comandos")) {
      lines_.Advance();
      int n = 0;
      do Command(inner, depth + 1, "comando " + std::to_string(++n), shown + 1);
      while (ok() && NextExactly(inner, "Comando"));
    }
  }

  // A variable, with its type and value as the node's information. A write item (no name,
  // an expression) stands for its expression.
  void Variable(unsigned level, std::size_t depth, std::string_view edge, std::size_t shown) {
    std::string name;
    if (!Take(level, "Variável ", name)) return;
    std::string type;
    if (!Next(level, "->Tipo: ")) {  // a reserved type
      Emit(Kind::Leaf, name, {}, {}, edge, depth, shown);
      return;
    }
    std::size_t type_line = 0;
    Take(level, "->Tipo: ", type, &type_line);
    std::string value;
    if (type == "Real" || type == "String" || type == "Booleano") {
      if (!Take(level, "->Valor: ", value)) return;
      std::string shown_value = type == "String" ? Quoted(value) : value;
      Emit(Kind::Leaf, name, type, std::move(shown_value), edge, depth, shown);
      return;
    }
    if (type == "Referência") {
      if (!Take(level, "->Referencia a: ", value)) return;
      Emit(Kind::Leaf, name, type, value, edge, depth, shown);
      return;
    }
    if (type.rfind("Arquivo de ", 0) == 0) {
      Emit(Kind::Leaf, name, type, {}, edge, depth, shown);
      return;
    }
    if (type == "Expressão") {
      if (!name.empty()) {
        if (Emit(Kind::Leaf, name, {}, {}, edge, depth, shown)) Expression(level + 4, depth + 1, "expressão", shown + 1);
        return;
      }
      if (!Next(level + 4, "Expressão")) {
        Emit(Kind::Leaf, "(item sem expressão)", {}, {}, edge, depth, shown);
        return;
      }
      Expression(level + 4, depth + 1, edge, shown);
      return;
    }
    FailAt(type_line, "tipo de variável desconhecido: \"" + type + "\"");
  }

  // An optional record at `level`: absent records write nothing in the dump.
  void MaybeExpression(unsigned level, std::size_t depth, std::string_view edge, std::size_t shown) {
    if (NextExactly(level, "Expressão")) Expression(level, depth, edge, shown);
  }

  void Expression(unsigned level, std::size_t depth, std::string_view edge, std::size_t shown) {
    if (!Expect(level, "Expressão")) return;
    std::string label;
    std::size_t label_line = 0;
    if (!Take(level, "->Tipo: ", label, &label_line)) return;
    const unsigned inner = level + 4;
    if (label == "Valor") {
      if (!Next(inner, "Variável ")) Emit(Kind::Leaf, "(operando ausente)", {}, {}, edge, depth, shown);
      else Variable(inner, depth, edge, shown);
      return;
    }
    static const char* const kBinary[] = {
        "Soma", "Subtração", "Multiplicação", "Divisão", "Comparação (Igual)", "Comparação (Diferente)",
        "Comparação (Menor)", "Comparação (Maior)", "Comparação (Menor ou igual)",
        "Comparação (Maior ou igual)", "Ou", "E", "Ou exclusivo"};
    bool binary = false;
    for (const char* b : kBinary) binary = binary || label == b;
    if (binary) {
      if (!Emit(Kind::Operator, label, {}, {}, edge, depth, shown)) return;
      if (!Expect(level, "->Parâmetro 1")) return;
      MaybeExpression(inner, depth + 1, "parâmetro 1", shown + 1);
      if (!Expect(level, "->Parâmetro 2")) return;
      MaybeExpression(inner, depth + 1, "parâmetro 2", shown + 1);
      return;
    }
    if (label == "Inversão de sinal" || label == "Não") {
      if (!Emit(Kind::Operator, label, {}, {}, edge, depth, shown) || !Expect(level, "->Parâmetro")) return;
      MaybeExpression(inner, depth + 1, "parâmetro", shown + 1);
      return;
    }
    FailAt(label_line, "tipo de expressão desconhecido: \"" + label + "\"");
  }

  void MaybeRoutine(unsigned level, std::size_t depth, std::string_view edge, std::size_t shown) {
    if (Next(level, "Rotina ")) Routine(level, depth, edge, shown);
  }

  void MaybeVariable(unsigned level, std::size_t depth, std::string_view edge, std::size_t shown) {
    if (Next(level, "Variável ")) Variable(level, depth, edge, shown);
  }

  void Command(unsigned level, std::size_t depth, std::string_view edge, std::size_t shown) {
    if (!Expect(level, "Comando")) return;
    std::string kind;
    std::size_t kind_line = 0;
    if (!Take(level, "->Tipo: ", kind, &kind_line)) return;
    // The labels are the interpreter's own (the command table); each kind's fields follow.
    const language::Command* known = language::CommandOfDumpLabel(kind);
    if (known == nullptr) {
      FailAt(kind_line, "tipo de comando desconhecido: \"" + kind + "\"");
      return;
    }
    if (!Emit(Kind::Command, kind, {}, {}, edge, depth, shown)) return;
    const unsigned inner = level + 4;
    const std::size_t d = depth + 1, s = shown + 1;
    switch (known->Code) {
      case language::ckWhile:
        if (Expect(level, "->Condição de permanência")) MaybeExpression(inner, d, "condição", s);
        if (Expect(level, "->Corpo")) MaybeRoutine(inner, d, "corpo", s);
        break;
      case language::ckRepeat:
        if (Expect(level, "->Condição de saída")) {
          // "    Nenhuma" at the loop's own level: four blanks more, like a deeper line.
          const Line* l = Here();
          if (l != nullptr && l->Indent == Indent(level) + 4 && l->Text == "Nenhuma") {
            lines_.Advance();
            Emit(Kind::Leaf, "Nenhuma", {}, {}, "condição de saída", d, s);
          } else {
            MaybeExpression(inner, d, "condição de saída", s);
          }
        }
        if (Expect(level, "->Corpo")) MaybeRoutine(inner, d, "corpo", s);
        break;
      case language::ckIf:
        if (Expect(level, "->Condição")) MaybeExpression(inner, d, "condição", s);
        if (Expect(level, "->Corpo do se")) MaybeRoutine(inner, d, "então", s);
        if (Expect(level, "->Corpo do else")) MaybeRoutine(inner, d, "senão", s);
        break;
      case language::ckAssign:
        if (Expect(level, "->Origem")) MaybeExpression(inner, d, "origem", s);
        if (Expect(level, "->Destino")) MaybeVariable(inner, d, "destino", s);
        break;
      case language::ckFor:
        if (Expect(level, "->Valor inicial")) MaybeExpression(inner, d, "valor inicial", s);
        if (Expect(level, "->Valor final")) MaybeExpression(inner, d, "valor final", s);
        if (Expect(level, "->Passo")) MaybeExpression(inner, d, "passo", s);
        if (Expect(level, "->Variável-índice")) MaybeVariable(inner, d, "índice", s);
        if (Expect(level, "->Corpo")) MaybeRoutine(inner, d, "corpo", s);
        break;
      case language::ckWrite:
      case language::ckRead: {
        int n = 0;
        while (ok() && Next(inner, "Variável ")) Variable(inner, d, "item " + std::to_string(++n), s);
        break;
      }
      case language::ckBreak:
      default:  // a kind without fields: the label alone
        break;
    }
  }
};

}  // namespace

Outcome Read(const Pull& pull, const Visitor& visit, std::string& error) {
  Lines lines(pull);
  if (lines.ReadFailed()) return Outcome::ReadError;
  if (lines.AtEnd() && lines.Error().empty()) {
    error = "o arquivo está vazio";
    return Outcome::NotADump;
  }
  Reader reader(lines, visit);
  return reader.Run(error);
}

Outcome Read(std::string_view bytes, const Visitor& visit, std::string& error) {
  Pull pull = [&](char* buffer, std::size_t size) -> long {
    std::size_t n = std::min(size, bytes.size());
    std::memcpy(buffer, bytes.data(), n);
    bytes.remove_prefix(n);
    return static_cast<long>(n);
  };
  return Read(pull, visit, error);
}

Visitor TreeBuilder(Tree& tree, std::size_t max_nodes) {
  auto path = std::make_shared<std::vector<Node*>>();
  return [&tree, max_nodes, path](const Record& r, std::string_view edge, std::size_t depth) {
    if (tree.Nodes.size() >= max_nodes) {
      tree.Cut = true;
      return false;
    }
    tree.Nodes.push_back(Node{r, {}});
    Node* n = &tree.Nodes.back();
    path->resize(depth);
    if (depth > 0) path->back()->Children.push_back({std::string(edge), n});
    path->push_back(n);
    return true;
  };
}

}  // namespace dumptree
