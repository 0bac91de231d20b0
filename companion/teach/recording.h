// A recorded run: the program runs as under `alg` (on the terminal or on pipes) in step mode,
// with the event channel into a private file, and the events become the steps of the run, the
// declared variables and the program's commands with their lines.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/source_copy.h"
#include "teach/board.h"

namespace rec {

// One command of the program as the channel's `programa` event lists it.
struct Command {
  int Id = 0;
  int Line = 0;
  std::string Kind;       // the step name of its kind, as the `passo` events name it (language.h)
  std::string Text;       // the command as source text (a loop or SE: its first line)
  std::string Condition;  // se, enquanto, repita (empty for a repeat without ATE_QUE)
  std::string Index, From, To, By;  // para (By empty when the loop has no PASSO)
  std::vector<Command> Body;  // then-part of SE, body of a loop
  std::vector<Command> Else;  // else-part of SE
};

struct Program {
  bool Known = false;  // the `programa` event was seen
  std::string Name;
  std::vector<board::Variable> Vars;
  std::vector<Command> Commands;
};

struct Recording {
  board::Board Board;
  Program Code;
  struct ReadingError {
    int Line = 0;
    std::string Message;  // as the report writes it
  };
  std::vector<ReadingError> Errors;  // the reading phase's report, line by line
};

// Turns the channel's lines into a recording (lines that are not JSON objects are skipped).
void ReadChannel(std::string_view text, Recording& r);

// The commands of the program by id (index 0 unused), for the steps to find theirs.
std::vector<const Command*> ById(const Program& p);

struct RunOptions {
  std::string tool;  // "alg mesa", ... for the messages
  std::string file;
  bool lite = false;
  bool quiet = false;  // no explanation of the outcome on standard error
  bool no_terminal = false;  // run on pipes even when standard input is a terminal
  alg::SourceReading reading = alg::SourceReading::Auto;
  std::uint64_t steps = 100000;  // recorded steps at most
};

struct RunOutcome {
  bool ran = false;     // false: the interpreter could not be started (message written)
  int exit_status = 0;  // alg's exit status for the run
  bool utf8 = true;     // the locale is UTF-8
  bool terminal = false;
};

RunOutcome RecordRun(const RunOptions& o, Recording& r);

// The values of the declared variables after a number of steps, found by replaying the
// recorded assignments from the nearest kept snapshot. Steps are added as the run goes.
class Values {
 public:
  Values(const std::vector<board::Variable>& vars, const std::vector<std::string>& start);
  explicit Values(const board::Board& b);
  void Add(const board::Step& s);  // the next step of the run, in order
  // After the first `count` added steps.
  std::vector<std::string> After(std::size_t count) const;

 private:
  static constexpr std::size_t kEvery = 256;
  void Apply(const std::vector<board::Assigned>& set, std::vector<std::string>& v) const;
  std::vector<board::Variable> vars_;
  std::vector<std::vector<board::Assigned>> sets_;  // what each step assigned
  std::vector<std::string> now_;
  std::vector<std::vector<std::string>> snapshots_;
};

// What a step put on the screen: its text, with each answer typed at a `?` prompt in place of
// the prompt, as the terminal showed it.
std::string ScreenText(const board::Step& s);

// Takes an option that every run-following tool has (--lite, --silencioso or --quiet, --cp850,
// --utf8) into o; false for any other.
bool CommonOption(std::string_view option, RunOptions& o);
// A count written in digits only (no sign, no blanks).
bool WholeNumber(const char* text, std::uint64_t& out);
// The board as text on standard output, after a blank line, in the terminal's encoding.
void PrintBoard(const board::Board& b, std::size_t width, bool utf8);

}  // namespace rec
