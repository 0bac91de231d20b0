// One run of an interpreter under `alg`: on plain pipes, or on a pseudo-terminal with line
// editing when standard input is a terminal.
#pragma once
#include <string>

#include "common/explain.h"
#include "common/source_copy.h"

namespace alg {

struct SessionOptions {
  std::string interpreter;  // the path of the program to run
  bool convert = false;     // the locale is UTF-8: convert the dialogue both ways
  bool answer_name = false;  // the file prompt is answered with `open_name`
  std::string shown_name;    // the name as the user gave it (shown after the prompt)
  std::string open_name;     // the name the interpreter opens
  SourceReading reading = SourceReading::Auto;  // for a name typed at the prompt
  std::string history_file;  // terminal runs: where the typed lines are kept across runs
};

struct SessionResult {
  bool started = false;
  std::string start_problem;  // why the interpreter could not be started
  int status = 0;            // its exit status
  int signal = 0;            // the signal that ended it, else 0
  std::string typed_name;     // the file name typed at the prompt (when no name was given)
  bool name_typed = false;
};

SessionResult RunOnPipes(const SessionOptions& options, Transcript& transcript);
SessionResult RunOnTerminal(const SessionOptions& options, Transcript& transcript);

// Writes the warning for typed characters that code page 850 lacks, on standard error.
void WarnUnmapped(std::size_t count);
// Writes the warnings of a source: one line per source line that lost characters in the
// conversion, a note when the copy could not be made, and what the language will cut without a
// word (lines over 255 characters, LITERAL sizes over 255).
void WarnSource(const std::string& shown_name, const PreparedSource& source);
// The width explanations are wrapped to: the terminal's on standard error, else 80.
std::size_t ExplanationWidth();

}  // namespace alg
