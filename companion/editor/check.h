// The check behind the language server's diagnostics: the source is read by the interpreter
// itself, as `alg` runs it (a code page 850 copy, the name typed at its prompt, the event
// channel open), and the first error the channel reports is explained by the diagnosis
// (diag/). The run is stopped as soon as the channel says the program was accepted, so a
// program is never carried out while it is being edited.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "diag/diag.h"

namespace editor {

// The dialect that a name gives: "completo" or "reduzido"; false for any other.
bool DialectName(std::string_view name, diag::Dialect& d);
// The dialect a comment on the first line names: `{ dialeto: reduzido }`.
bool FirstLineDialect(std::string_view text, diag::Dialect& d);

// What one reading told.
struct Reading {
  bool started = false;   // the interpreter ran and spoke the channel
  std::string fault;      // why it could not run (Portuguese), when !started
  bool accepted = false;  // the reading ended without an error
  diag::Event error;      // the first error of the channel (evento empty: none)
};

// A mistake found in a source, placed and explained.
struct Finding {
  long line = 0;            // 1-based
  long column = 0;          // 1-based, in characters; 0: the whole line
  bool warning = false;
  std::string code;         // the row of data/diagnosticos.tsv or of data/mensagens.tsv
  std::string message;      // the cause and what to do, pt-BR
  std::string fixed_line;   // the corrected line (may hold line ends); empty: none
  bool fix_checked = false; // the source with fixed_line in place was read again without this error
};

class Checker {
 public:
  // `folder`: a private folder for the source copy and the dump the interpreter writes.
  explicit Checker(std::string folder) : folder_(std::move(folder)) {}
  // Reads `utf8` with the interpreter of the dialect.
  Reading Read(std::string_view utf8, diag::Dialect dialect) const;
  // Every finding of `utf8`: the reading's first error and the warnings before a run.
  std::vector<Finding> Check(std::string_view utf8, diag::Dialect dialect) const;

 private:
  std::string folder_;
};

}  // namespace editor
