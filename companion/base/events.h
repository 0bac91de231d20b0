// The reader of the interpreters' event channel (docs/eventos.md): each line one JSON object,
// parsed into a Json value, and a whole run's lines summed up in what the front ends ask of
// it (the phase it reached, its errors, its steps). A small parser of our own: the channel's
// JSON is plain (objects, arrays, texts, whole numbers, true/false), and the front ends need
// no more than this.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace alg {

struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool flag = false;
  double number = 0;
  std::string text;  // UTF-8
  std::vector<Json> items;
  struct Member;  // a key and its value; complete below (a pair of an incomplete type is not allowed)
  std::vector<Member> members;

  // The member `key` of an object; nullptr when absent (or not an object).
  const Json* Get(std::string_view key) const;
  std::string Text(std::string_view key) const;  // empty when absent or not a text
  std::int64_t Int(std::string_view key, std::int64_t otherwise = 0) const;
  bool Has(std::string_view key) const { return Get(key) != nullptr; }
};

struct Json::Member {
  Member(std::string key, Json value) : first(std::move(key)), second(std::move(value)) {}
  std::string first;
  Json second;
};

// Parses one line (without its line end). False for anything that is not one JSON object.
bool ParseJsonLine(std::string_view line, Json& out);

struct NameValue {
  std::string name, type, value;  // UTF-8; type empty where the event gives none
};

struct Step {
  std::int64_t n = 0, line = 0;
  std::int64_t id = 0;     // the command's number in the "programa" event, 0 where absent
  std::string kind, text;  // "atribuicao", "se"...; the command as source text
  bool has_test = false, test = false;
  std::vector<NameValue> assigned;
  std::vector<std::string> read;
  std::string written;
};

struct ReadingError {
  std::string code, message, token;
  std::int64_t line = 0, column = 0;
  std::int64_t at = -1;  // where its report line begins on standard output
  bool has_token = false;
};

// A whole run as its channel told it.
struct RunEvents {
  bool any = false;        // a line came: the interpreter spoke the channel
  int version = 0;
  std::string program;
  bool reading = false;    // the source was opened
  bool executed = false;   // the program was accepted and began to run
  bool dumped = false;     // the dump began
  bool finished = false;   // "fim" came: the run was not killed
  int status = 0;          // of "fim"
  std::vector<NameValue> declared;  // the variables at the start of the run, in order
  // Where each phase began on standard output (the bytes written before it); -1: it did not.
  // The program's own output is [output_running, output_dump or error_at).
  std::int64_t output_reading = -1, output_running = -1, output_dump = -1, output_end = -1;
  std::int64_t error_at = -1;  // where the run-time report begins
  std::vector<ReadingError> reading_errors;
  bool runtime_error = false, limit_error = false, internal_error = false;
  int error_number = 0;
  std::string error_code, error_message;  // row code; message of a limit or internal error
  std::int64_t error_line = 0;            // 0: not during a command
  std::string error_command;
  std::vector<NameValue> error_variables;
  std::vector<Step> steps;
  bool steps_exhausted = false;
  std::uint64_t steps_taken = 0;  // of "fim" in step mode, also those past the limit
};

// Reads every complete line of the channel; a line that does not parse is skipped.
RunEvents ReadEvents(std::string_view text);

// A channel for a child run: an unlinked temporary file whose descriptor the child inherits.
// Environment() is the value for ALGEXEC_EVENTOS; Text() reads what was written.
class EventFile {
 public:
  EventFile();
  ~EventFile();
  EventFile(const EventFile&) = delete;
  EventFile& operator=(const EventFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::string Environment() const { return std::to_string(fd_); }
  std::string Text() const;

 private:
  int fd_ = -1;
};

}  // namespace alg
