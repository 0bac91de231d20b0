// The reader of PROG.DMP: a recursive descent over its lines, one function per record kind,
// each checking that its lines stand at its level. Depth is bounded by kMaxDepth.
#include "teach/dumptree.h"

#include "common/encoding.h"

namespace dumptree {
namespace {

constexpr std::size_t kMaxDepth = 10000;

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
  std::size_t Indent;
  std::string Text;  // UTF-8, without the indentation and the CR LF
};

class Reader {
 public:
  Reader(std::vector<Line> lines, Tree& tree) : lines_(std::move(lines)), tree_(tree) {}

  bool Run(std::string& error) {
    Node* root = Routine(0, 0);
    if (root != nullptr && at_ < lines_.size()) Fail("sobra texto depois do fim da rotina principal");
    if (!error_.empty()) {
      error = error_;
      return false;
    }
    return true;
  }

 private:
  std::vector<Line> lines_;
  Tree& tree_;
  std::size_t at_ = 0;
  std::string error_;

  static std::size_t Indent(unsigned level) { return (level % 256) + 1; }

  void Fail(const std::string& why) {
    if (!error_.empty()) return;
    error_ = "linha " + std::to_string(at_ + 1) + ": " + why;
  }

  // The next line stands at `level` and its text begins with `prefix`.
  bool Next(unsigned level, std::string_view prefix) const {
    return at_ < lines_.size() && lines_[at_].Indent == Indent(level) &&
           std::string_view(lines_[at_].Text).substr(0, prefix.size()) == prefix;
  }

  bool NextExactly(unsigned level, std::string_view text) const {
    return at_ < lines_.size() && lines_[at_].Indent == Indent(level) && lines_[at_].Text == text;
  }

  // Consumes the line `text` at `level`, or fails naming what was expected.
  bool Expect(unsigned level, std::string_view text) {
    if (!error_.empty()) return false;
    if (NextExactly(level, text)) {
      ++at_;
      return true;
    }
    if (at_ >= lines_.size()) Fail("o dump termina antes de \"" + std::string(text) + "\"");
    else
      Fail("esperava \"" + std::string(text) + "\" com " + std::to_string(Indent(level)) +
           " espaço(s) antes, encontrou \"" + lines_[at_].Text + "\" com " + std::to_string(lines_[at_].Indent));
    return false;
  }

  // The rest of a line at `level` that begins with `prefix`, consumed.
  bool Take(unsigned level, std::string_view prefix, std::string& rest) {
    if (!error_.empty()) return false;
    if (Next(level, prefix)) {
      rest = lines_[at_++].Text.substr(prefix.size());
      return true;
    }
    if (at_ >= lines_.size()) Fail("o dump termina antes de \"" + std::string(prefix) + "...\"");
    else Fail("esperava \"" + std::string(prefix) + "...\", encontrou \"" + lines_[at_].Text + "\"");
    return false;
  }

  Node* New(Kind k, std::string title, std::size_t depth) {
    if (depth > tree_.MaxDepth) tree_.MaxDepth = depth;
    if (depth > kMaxDepth) {
      Fail("a árvore tem mais de " + std::to_string(kMaxDepth) + " níveis, funda demais para alg arvore");
      return nullptr;
    }
    tree_.Nodes.push_back(Node{k, std::move(title), {}, {}, {}});
    return &tree_.Nodes.back();
  }

  static void Add(Node* parent, std::string label, Node* child) {
    if (parent != nullptr && child != nullptr) parent->Children.push_back({std::move(label), child});
  }

  Node* Routine(unsigned level, std::size_t depth) {
    std::string name;
    if (!Take(level, "Rotina ", name)) return nullptr;
    Node* r = New(Kind::Routine, "Rotina " + name, depth);
    if (r == nullptr) return nullptr;
    const unsigned inner = level + 4;
    if (NextExactly(level, "->SubRotinas")) {
      ++at_;
      int n = 0;
      do Add(r, "sub-rotina " + std::to_string(++n), Routine(inner, depth + 1));
      while (error_.empty() && Next(inner, "Rotina "));
    }
    if (NextExactly(level, "->Variáveis")) {
      ++at_;
      do Add(r, "variável", Variable(inner, depth + 1));
      while (error_.empty() && Next(inner, "Variável "));
    }
    if (NextExactly(level, "->Comandos")) {
      ++at_;
      int n = 0;
      do Add(r, "comando " + std::to_string(++n), Command(inner, depth + 1));
      while (error_.empty() && NextExactly(inner, "Comando"));
    }
    return error_.empty() ? r : nullptr;
  }

  // A variable, with its type and value as the node's information. A write item (no name,
  // an expression) stands for its expression.
  Node* Variable(unsigned level, std::size_t depth) {
    std::string name;
    if (!Take(level, "Variável ", name)) return nullptr;
    std::string type;
    if (!Next(level, "->Tipo: ")) return New(Kind::Leaf, name, depth);  // a reserved type
    Take(level, "->Tipo: ", type);
    std::string value;
    if (type == "Real" || type == "String" || type == "Booleano") {
      if (!Take(level, "->Valor: ", value)) return nullptr;
      Node* v = New(Kind::Leaf, name, depth);
      if (v == nullptr) return nullptr;
      v->Type = type;
      v->Value = type == "String" ? Quoted(value) : value;
      return v;
    }
    if (type == "Referência") {
      if (!Take(level, "->Referencia a: ", value)) return nullptr;
      Node* v = New(Kind::Leaf, name, depth);
      if (v != nullptr) v->Type = type, v->Value = value;
      return v;
    }
    if (type.rfind("Arquivo de ", 0) == 0) {
      Node* v = New(Kind::Leaf, name, depth);
      if (v != nullptr) v->Type = type;
      return v;
    }
    if (type == "Expressão") {
      if (!name.empty()) {
        Node* v = New(Kind::Leaf, name, depth);
        Add(v, "expressão", Expression(level + 4, depth + 1));
        return error_.empty() ? v : nullptr;
      }
      if (!Next(level + 4, "Expressão")) return New(Kind::Leaf, "(item sem expressão)", depth);
      return Expression(level + 4, depth + 1);
    }
    --at_;
    Fail("tipo de variável desconhecido: \"" + type + "\"");
    return nullptr;
  }

  // An optional record at `level`: absent records write nothing in the dump.
  Node* MaybeExpression(unsigned level, std::size_t depth) {
    return NextExactly(level, "Expressão") ? Expression(level, depth) : nullptr;
  }

  Node* Expression(unsigned level, std::size_t depth) {
    if (!Expect(level, "Expressão")) return nullptr;
    std::string label;
    if (!Take(level, "->Tipo: ", label)) return nullptr;
    const unsigned inner = level + 4;
    if (label == "Valor") {
      if (!Next(inner, "Variável ")) return New(Kind::Leaf, "(operando ausente)", depth);
      return Variable(inner, depth);
    }
    static const char* const kBinary[] = {
        "Soma", "Subtração", "Multiplicação", "Divisão", "Comparação (Igual)", "Comparação (Diferente)",
        "Comparação (Menor)", "Comparação (Maior)", "Comparação (Menor ou igual)",
        "Comparação (Maior ou igual)", "Ou", "E", "Ou exclusivo"};
    bool binary = false;
    for (const char* b : kBinary) binary = binary || label == b;
    if (binary) {
      Node* e = New(Kind::Operator, label, depth);
      if (e == nullptr) return nullptr;
      if (!Expect(level, "->Parâmetro 1")) return nullptr;
      Add(e, "parâmetro 1", MaybeExpression(inner, depth + 1));
      if (!Expect(level, "->Parâmetro 2")) return nullptr;
      Add(e, "parâmetro 2", MaybeExpression(inner, depth + 1));
      return error_.empty() ? e : nullptr;
    }
    if (label == "Inversão de sinal" || label == "Não") {
      Node* e = New(Kind::Operator, label, depth);
      if (e == nullptr || !Expect(level, "->Parâmetro")) return nullptr;
      Add(e, "parâmetro", MaybeExpression(inner, depth + 1));
      return error_.empty() ? e : nullptr;
    }
    --at_;
    Fail("tipo de expressão desconhecido: \"" + label + "\"");
    return nullptr;
  }

  Node* MaybeRoutine(unsigned level, std::size_t depth) {
    return Next(level, "Rotina ") ? Routine(level, depth) : nullptr;
  }

  Node* MaybeVariable(unsigned level, std::size_t depth) {
    return Next(level, "Variável ") ? Variable(level, depth) : nullptr;
  }

  Node* Command(unsigned level, std::size_t depth) {
    if (!Expect(level, "Comando")) return nullptr;
    std::string kind;
    if (!Take(level, "->Tipo: ", kind)) return nullptr;
    const unsigned inner = level + 4;
    const std::size_t d = depth + 1;
    Node* c = New(Kind::Command, kind, depth);
    if (c == nullptr) return nullptr;
    if (kind == "Quebra de loop") {
    } else if (kind == "Enquanto") {
      if (Expect(level, "->Condição de permanência")) Add(c, "condição", MaybeExpression(inner, d));
      if (Expect(level, "->Corpo")) Add(c, "corpo", MaybeRoutine(inner, d));
    } else if (kind == "Repetição") {
      if (Expect(level, "->Condição de saída")) {
        // "    Nenhuma" at the loop's own level: four blanks more, like a deeper line.
        if (at_ < lines_.size() && lines_[at_].Indent == Indent(level) + 4 && lines_[at_].Text == "Nenhuma") {
          ++at_;
          Add(c, "condição de saída", New(Kind::Leaf, "Nenhuma", d));
        } else {
          Add(c, "condição de saída", MaybeExpression(inner, d));
        }
      }
      if (Expect(level, "->Corpo")) Add(c, "corpo", MaybeRoutine(inner, d));
    } else if (kind == "Se") {
      if (Expect(level, "->Condição")) Add(c, "condição", MaybeExpression(inner, d));
      if (Expect(level, "->Corpo do se")) Add(c, "então", MaybeRoutine(inner, d));
      if (Expect(level, "->Corpo do else")) Add(c, "senão", MaybeRoutine(inner, d));
    } else if (kind == "Atribuição") {
      if (Expect(level, "->Origem")) Add(c, "origem", MaybeExpression(inner, d));
      if (Expect(level, "->Destino")) Add(c, "destino", MaybeVariable(inner, d));
    } else if (kind == "Para") {
      if (Expect(level, "->Valor inicial")) Add(c, "valor inicial", MaybeExpression(inner, d));
      if (Expect(level, "->Valor final")) Add(c, "valor final", MaybeExpression(inner, d));
      if (Expect(level, "->Passo")) Add(c, "passo", MaybeExpression(inner, d));
      if (Expect(level, "->Variável-índice")) Add(c, "índice", MaybeVariable(inner, d));
      if (Expect(level, "->Corpo")) Add(c, "corpo", MaybeRoutine(inner, d));
    } else if (kind == "Escrita" || kind == "Leitura") {
      int n = 0;
      while (error_.empty() && Next(inner, "Variável ")) Add(c, "item " + std::to_string(++n), Variable(inner, d));
    } else {
      --at_;
      Fail("tipo de comando desconhecido: \"" + kind + "\"");
      return nullptr;
    }
    return error_.empty() ? c : nullptr;
  }
};

}  // namespace

bool Parse(std::string_view bytes, Tree& tree, std::string& error) {
  if (bytes.empty()) {
    error = "o arquivo está vazio";
    return false;
  }
  std::vector<Line> lines;
  std::vector<std::size_t> numbers;  // the physical line where each line begins
  std::size_t at = 0, number = 1;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string_view::npos) {
      error = "linha " + std::to_string(number) + ": não termina com CR LF, como as linhas de um dump";
      return false;
    }
    std::string_view raw = bytes.substr(at, end - at);
    // Every line of a dump begins with a blank. One that does not continues a text value
    // that held a CR LF of its own.
    if ((raw.empty() || raw[0] != ' ') && !lines.empty() && lines.back().Text.rfind("->Valor: ", 0) == 0) {
      lines.back().Text += "\r\n" + enc::Cp850ToUtf8(raw);
      for (char ch : raw) number += ch == '\n';
      ++number;
      at = end + 2;
      continue;
    }
    std::size_t indent = 0;
    while (indent < raw.size() && raw[indent] == ' ') ++indent;
    std::string_view text = raw.substr(indent);
    // Only a text value may hold a line feed of its own (a string literal across lines).
    std::size_t lf = text.find('\n');
    if (lf != std::string_view::npos && text.substr(0, 9) != "->Valor: ") {
      error = "linha " + std::to_string(number) + ": não termina com CR LF, como as linhas de um dump";
      return false;
    }
    lines.push_back({indent, enc::Cp850ToUtf8(text)});
    numbers.push_back(number);
    for (char ch : raw) number += ch == '\n';
    ++number;
    at = end + 2;
  }
  Reader reader(std::move(lines), tree);
  if (reader.Run(error)) return true;
  // The reader names lines by their index; the file's own numbering counts line feeds in values.
  if (error.rfind("linha ", 0) == 0) {
    std::size_t index = std::stoul(error.substr(6)) - 1;
    std::size_t colon = error.find(':');
    error = "linha " + std::to_string(index < numbers.size() ? numbers[index] : number) + error.substr(colon);
  }
  return false;
}

}  // namespace dumptree
