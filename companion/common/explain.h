// Explaining an interpreter run in Portuguese from its event channel: which phase the run
// ended in, the exit status `alg` gives for it, and the lines it writes on standard error.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/messages.h"

namespace alg {

// What the interpreter wrote, as it came (code page 850). Only the start (the reading phase)
// and the last lines are kept, so a program that writes without end costs no memory.
class Transcript {
 public:
  void Feed(std::string_view bytes);
  // The kept text: the start, then, when something was left out between, the end.
  std::string_view Head() const { return head_; }
  std::string Tail() const;
  bool Cut() const { return cut_; }

 private:
  static constexpr std::size_t kHeadMax = 1 << 16;
  static constexpr std::size_t kTailMax = 1 << 12;
  std::string head_;
  std::string tail_;  // a ring of the last bytes once the head is full
  std::size_t tailStart_ = 0;
  bool cut_ = false;
};

// The exit statuses of `alg`.
enum ExitStatus : int {
  kRan = 0,         // the program ran to its end
  kRejected = 1,    // the source was rejected: no run
  kFailed = 2,      // a run-time report, a scanner limit or an internal error
  kCannotStart = 3, // `alg` could not start the interpreter
};

// What a run told: its exit and its event channel. No phase, line or value is taken from
// the screen.
struct RunFacts {
  const Transcript* output = nullptr;  // the screen, for what the explanations quote of it
  int status = 0;         // the interpreter's exit status, when it exited
  int signal = 0;         // the signal that killed it, else 0
  bool lite = false;      // algexec-lite ran
  std::string source_name; // the source as the user named it (empty: unknown or standard input)
  std::string source_utf8; // the source text in UTF-8, for quoting its lines (may be empty)
  std::string events;      // what the interpreter wrote on its event channel (may be empty)
  std::size_t width = 80;  // the explanation's lines are wrapped to this many characters
};

struct Verdict {
  int exit_status = kRan;
  std::vector<std::string> lines;  // the explanation, UTF-8, one entry per line, no line ends
};

// `table` supplies the meanings and hints.
Verdict Explain(const RunFacts& facts, const MessageTable& table);

// The hints for the known traps of one source line (UTF-8) that an error was reported on.
std::vector<std::string> TrapHints(std::string_view line, bool lite);

// Splits the interpreter's output into the pieces a person sees as lines: at each line end and
// after each prompt (the backspace that ends it); carriage returns are dropped.
std::vector<std::string> SplitScreenLines(std::string_view cp850);

}  // namespace alg
