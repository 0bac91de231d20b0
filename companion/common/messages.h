// The message table: for each text the interpreters can show, what it means, a hint and what
// to do, in Portuguese. The table is data/mensagens.tsv, built into the companion.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace alg {

struct Message {
  std::string tipo;         // sintaxe, lexlib, execucao, interno, leitura
  std::string codigo;       // the run-time error number for execucao, a stable key otherwise
  std::string texto;        // the interpreter's own text (UTF-8), its fixed part
  std::string significado;  // what it means
  std::string dica;         // a hint, may be empty
  std::string acao;         // what to do, may be empty
};

class MessageTable {
 public:
  // Reads the tab-separated text; the first line is the header and names the columns, so
  // their order does not matter. Lines with fewer cells get empty ones.
  static MessageTable Parse(std::string_view tsv);
  // The table built into the program.
  static const MessageTable& Builtin();

  const Message* Find(std::string_view tipo, std::string_view codigo) const;
  // The row of this kind whose text starts `text` (UTF-8), the longest such when several do.
  const Message* FindByText(std::string_view tipo, std::string_view text) const;
  const std::vector<Message>& Rows() const { return rows_; }

 private:
  std::vector<Message> rows_;
};

}  // namespace alg
