// Pieces shared by `alg corrige`, `alg mesa` and `alg arvore`: running an interpreter with
// limits, reading and writing whole files, CSV and HTML text, display widths of UTF-8 text.
#pragma once
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace teach {

// ---- Files ----
std::optional<std::string> ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, std::string_view data);
// Writes a report whole: a temporary file beside `path`, renamed over it when complete. On a
// failure the earlier file stays as it was and `why` names the cause.
bool ReplaceFile(const std::string& path, std::string_view data, std::string& why);
// A fresh private folder below the system's temporary folder, with a note of its owner (this
// process); empty on failure. Folders of the same prefix whose owner has ended are removed first.
std::string MakeTempFolder(const char* prefix);
void RemoveTree(const std::string& path);
// The file name without its folders.
std::string BaseName(const std::string& path);

// ---- Running an interpreter ----
// The time limit is the run's CPU time, so that a verdict does not depend on how busy the
// machine is; the wall clock only stops a run that waits without working (its time spent
// waiting for a processor left out), at several times the limit.
struct RunLimits {
  double Seconds = 5.0;                    // CPU time (user and system) of the interpreter
  double WallSeconds = 0;                  // the wall-clock backstop; 0: WallBackstop(Seconds)
  std::size_t OutputBytes = 1024 * 1024;   // standard output kept; more stops the run
  std::size_t FileBytes = 0;               // the largest file it may write (its dump); 0: no limit
  const std::atomic<int>* Stop = nullptr;  // when it becomes non-zero, the run is stopped
};

struct RunResult {
  bool Started = false;   // false: the interpreter could not be started
  std::string Fault;      // the checker's own failure (not the program's), in Portuguese
  // At most one of the three: the output limit first (counted in bytes, whatever timer fired),
  // then the CPU time, then the wall clock.
  bool TimedOut = false;      // its CPU time passed the limit
  bool WallTimedOut = false;  // it waited without working (neither running nor waiting to run)
                              // past the backstop, before its CPU time ran out
  bool OutputExceeded = false;
  double CpuSeconds = 0;      // the CPU time it used, from its resource usage
  int ExitStatus = -1;    // when it exited
  int Signal = 0;         // when a signal ended it (and it was not stopped by us)
  std::string Output;     // standard output, cp850 as written
  std::string Events;     // what the interpreter wrote on its event channel (empty when the
                          // caller opened its own: ALGEXEC_EVENTOS set in the environment)
};

// Runs `program` in `folder` with standard input read from `input_path` and standard error
// discarded. Safe to call from several threads at once. The interpreter runs in a process group
// of its own, killed with it when the run is stopped, and dies by itself if this process is
// killed outright. Its standard output is a pseudo-terminal in raw mode (the bytes unchanged),
// so that it shows every line as soon as it is complete and a run stopped by the time limit
// keeps what it wrote; a pipe where no pseudo-terminal can be had.
RunResult RunInFolder(const std::string& program, const std::string& folder,
                      const std::string& input_path, const RunLimits& limits);
// The wall-clock backstop of a CPU time limit.
double WallBackstop(double cpu_seconds);

// Reads `code` (code page 850) through `interpreter` in a fresh temporary folder (named from
// `prefix`) with the event channel in step mode, without running it: the interpreter is stopped
// as soon as the channel lists the program's commands (an accepted program), or ends by itself
// (a rejected one). `text` gets the channel; false, with `problem` in Portuguese, when the
// folder could not be made or the interpreter not started.
bool ReadThroughInterpreter(const std::string& interpreter, const std::string& code, const char* prefix,
                            std::string& text, std::string& problem);

// Runs Graphviz's `dot` on `source` into `output` in `format` ("svg", "png"): 0 done, 3 dot is
// missing, 1 dot failed (its message on standard error).
int RunDot(const std::string& source, const std::string& format, const std::string& output);

// ---- Texts ----
// Number of characters (code points) of UTF-8 text.
std::size_t DisplayWidth(std::string_view utf8);
// The first `width` characters, with "…" as the last when it had to be cut.
std::string Clip(std::string_view utf8, std::size_t width);
// `utf8` followed by blanks up to `width` characters.
std::string PadRight(std::string_view utf8, std::size_t width);
std::string CsvField(std::string_view text);
std::string HtmlEscape(std::string_view text);
// Splits one CSV record (fields may be quoted, with "" inside quotes) starting at `pos`;
// moves `pos` past its line end. Quoted fields may hold line ends.
std::vector<std::string> CsvRecord(std::string_view text, std::size_t& pos);

}  // namespace teach
