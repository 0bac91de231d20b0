// The event channel: when ALGEXEC_EVENTOS names an open descriptor (3 or above), the run
// reports what it does there, one JSON object per line (docs/eventos.md holds the format and
// its version). The lines are collected in a fixed buffer, never allocated, and written out
// before every console read, at every phase, before a fatal report and at the end; a failed
// write closes only the channel. Nothing here writes to the console or changes the run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"

namespace events {

inline constexpr int kVersion = 1;

// What the console wrote and read during one step: the hooks keep it for the step under way
// (their part of the run state), the channel only points at it while it is taken.
struct Capture {
  std::string Written;
  std::vector<std::string> LinesRead;
};

// The channel's part of the run state (driver/run_state.h).
struct ChannelState {
  // Whether the channel is open. Set once by Open; false in a plain run.
  bool On = false;
  int Fd = -1;
  std::size_t Used = 0;  // the bytes collected and not yet written
  // Step mode (ALGEXEC_PASSOS): steps left to write (0 once exhausted; negative: not in step
  // mode), and the steps taken so far, also those past the limit.
  std::int64_t StepsLeft = -1;
  std::uint64_t StepsTaken = 0;
  // While set, the console hands every text it writes and every line it reads to this
  // capture, through CapturedWrite and CapturedRead (step mode only, so they may allocate).
  Capture* Capturing = nullptr;
  // Set while the hooks run: adds the command under way to a run-time report.
  void (*RuntimeContext)() = nullptr;
};
extern ChannelState& Channel;

void CapturedWrite(std::string_view text);
void CapturedRead(std::string_view line);

// Reads ALGEXEC_EVENTOS and ALGEXEC_PASSOS; when the channel opens, writes "inicio".
void Open(std::string_view program);
// Writes the collected lines to the descriptor.
void Flush();

// ---- One line, member by member ----
// Begin("passo") starts {"evento":"passo"; each Member adds ,"key":value; End closes the
// line. Key writes ,"key": for a value built with the pieces below (Raw for punctuation).
void Begin(std::string_view event);
void Key(std::string_view key);
void Text(std::string_view cp850);  // a JSON string of a code page 850 text
void Number(std::int64_t value);
void Bool(bool value);
void Raw(std::string_view json);
void End();
void Member(std::string_view key, std::string_view cp850);
void Member(std::string_view key, std::int64_t value);

// ,"saida":N — the bytes the console was handed so far (where the next byte of standard
// output stands).
void Output();

// ---- The events of the run's phases and its ends ----
// A phase begins: "leitura" (with the source's name), "execucao", "dump"; flushed.
void Phase(std::string_view phase, std::string_view file = {});
// A reading-phase report line: its message (the row's code goes out as "codigo"), the text
// as the line writes it, the line, the quoted token when there is one (column: 0 when
// unknown), and where the line begins on standard output.
void ReadingError(MessageId message, std::string_view text, std::uint64_t line, std::uint64_t column,
                  bool has_token, std::string_view token, std::uint64_t at);
// The fatal reports: each writes its event and flushes. A run-time report adds the command
// under way through Channel.RuntimeContext when it is set.
void RuntimeError(int number);
void ScannerLimit(MessageId message, std::uint64_t line);
void InternalError(MessageId message);
// The last line of the run, flushed.
void Finish(int status);

}  // namespace events
