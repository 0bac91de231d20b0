// Finding the real cause of a learner's mistake: given the source text, the dialect and the
// interpreter's event (the first error it reported on its event channel), which line and
// column hold the cause, one sentence that names it and what to do, in Portuguese.
//
// The library reads the source with the interpreter's own scanner and word lists (the same
// tokens, the same line counting) and follows the blocks and declarations up to the point where
// the interpreter stopped: everything before that point was accepted, so what is open there, and
// what was declared, is known for certain. It links the interpreters' core and the front ends'
// reader of the channel, and nothing else, so that the page's modules link it as it is.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace diag {

enum class Dialect { Full, Lite };

struct EventVariable {
  std::string nome, tipo, valor;
};

// One line of the event channel (docs/eventos.md). Only what the diagnosis reads is kept.
struct Event {
  std::string evento;  // "erro_leitura", "erro_execucao", "erro_limite", ...; empty: no event
  std::string codigo;  // the row of data/mensagens.tsv
  std::string mensagem;
  long linha = 0;
  long coluna = 0;     // 0: absent
  bool tem_token = false;
  std::string token;
  long numero = 0;     // erro_execucao: the error number
  std::string comando; // erro_execucao: the command rebuilt as source text
  std::vector<EventVariable> variaveis;
};

// The first error event (evento starting with "erro_") of a channel text (whole, or one line);
// an empty event when there is none.
Event FirstError(std::string_view channel);

struct Diagnosis {
  bool found = false;        // a cause was found; false: an honest "not known" text
  std::string code;          // the row of data/diagnosticos.tsv that gave the texts
  long line = 0;             // 1-based line of the cause; 0: none
  long column = 0;           // 1-based column (characters) of the caret; 0: none
  std::string source_line;   // that line of the source, as written
  std::string cause;         // one sentence
  std::string fix;           // what to do
  std::string fixed_line;    // the corrected line, where it is certain; else empty
  bool warning = false;      // a warning before the run, not an error
};

// The cause of the error that `event` reports about `source` (UTF-8 text).
Diagnosis Diagnose(std::string_view source, Dialect dialect, const Event& event);

// What the language will cut without a word before a run: lines over 255 characters and
// LITERAL sizes over 255. One diagnosis per finding, in source order.
std::vector<Diagnosis> Warnings(std::string_view source);

// After `Erro.` (a number was read) or a logical answer that was not taken: what the rule is,
// for the line the person typed. Empty when there is nothing to say.
std::string AnswerAdvice(std::string_view typed, bool logical);

// The input ended at the file prompt (Ctrl-D, an empty redirected input): no program was read.
Diagnosis NoFileName();

// The explanation as lines of at most `width` characters (words are never broken; the quoted
// source line and the caret line are never wrapped).
std::vector<std::string> Render(const Diagnosis& d, std::size_t width);

// The diagnosis as one JSON object (the web page's form).
std::string ToJson(const Diagnosis& d);
// Appends `s` (UTF-8) as a JSON string, quotes and escapes included.
void JsonString(std::string& out, std::string_view s);

// Wraps `text` to `width` characters, continuation lines indented by `indent` blanks.
std::vector<std::string> Wrap(std::string_view text, std::size_t width, std::size_t indent);

}  // namespace diag
