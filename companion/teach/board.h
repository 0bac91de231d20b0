// The desk-check board of a recorded run, as a teacher draws it: a column per variable in the
// order of the declarations and one for what ESCREVA wrote, one row per executed command that
// changes or tests something, with its line. Written as plain text (column groups that fit a
// given width), CSV or a self-contained HTML page. `alg mesa` and `alg passo` on pipes print it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace board {

enum class Type { Number, Text, Logical };

struct Variable {
  std::string Name;  // UTF-8
  Type Kind = Type::Number;
};

struct Assigned {
  std::string Name;
  std::string Value;  // the console's form: `10`, `7.25`, `TRUE`, a text as it is
};

enum class Test { None, True, False };

// One executed command of the run, as the step mode reported it.
struct Step {
  std::uint64_t N = 0;
  int Line = 0;
  std::string Kind;     // the step name of its kind (the channel's `comando`: "leia", "se", ...)
  std::string Command;  // the command as source text (`PARA I DE 1 ATE 10`); may be empty
  Test Outcome = Test::None;
  std::vector<Assigned> Set;
  std::string Wrote;  // the exact text written by the command
  std::vector<std::string> Read;  // LEIA: the lines read, in order
  int Id = 0;  // the command's number in the program, 0 where unknown
};

// How the recorded run ended, for the lines below the board.
struct Ending {
  bool Started = false;         // the program was accepted and began to run
  bool Exhausted = false;       // recording stopped at the step limit; the run went on
  std::uint64_t Limit = 0;      // that limit
  std::uint64_t Taken = 0;      // the commands carried out, also those past the limit
  bool Finished = false;        // the end of the run was seen (not killed)
  int Status = 0;               // its exit status
  int ErrorNumber = 0;          // a run-time error's number, 0 for none
  int ErrorLine = 0;            // the line of the command it stopped, 0 where unknown
  std::string ErrorCommand;     // that command as source text
  std::string LimitOption;      // how to ask for more steps ("--linhas N")
};

struct Board {
  std::vector<Variable> Vars;
  std::vector<std::string> Start;  // each variable's starting value
  std::vector<Step> Steps;
  Ending End;
};

// A value as a cell shows it: texts in double quotes (an empty text stays visible).
std::string Cell(const Board& b, const Assigned& a);
// What ESCREVA wrote, as one line of a cell: the final line end dropped, controls made visible.
std::string OutputCell(const std::string& wrote);
// Whether a step has a row on the board (it changes or tests something).
bool HasRow(const Step& s);

std::string Text(const Board& b, std::size_t width);
std::string Csv(const Board& b);
std::string Html(const Board& b, const std::string& title);

}  // namespace board
