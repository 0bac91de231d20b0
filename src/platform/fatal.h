// The fatal stops of the system: the run-time error report, the scanner's limit stop and the
// internal error of the program model. Each one flushes the console and ends the process.
#pragma once
#include <cstdint>

#include "platform/exit_status.h"
#include "platform/messages.h"

// Writes "Runtime error N at 0x00000000" and a line end to standard output, exits with N.
[[noreturn]] void FatalRuntime(int number);

// Writes "LexLib: ", the message's text and a line end to standard output, exits with
// esScannerLimit.
[[noreturn]] void FatalLex(MessageId message);

// On a terminal clears the screen and sets red text, writes the message's text and a line
// end, waits for one line of input, exits with esInternal.
[[noreturn]] void FatalInternal(MessageId message);

// When set, a fatal stop calls this with its exit status instead of ending the process (the
// hook must not return: the fuzz targets throw from it to start their next input).
extern void (*FatalExitHook)(int status);

// The source line the scanner stands on, for the scanner limit's event (set by the scanner).
extern std::uint64_t (*ScannerLimitLine)();

// Makes every failed allocation end the run with the heap overflow report (203), and keeps
// a closed pipe on standard output and the file size limit from killing the process by
// signal: both become write faults (101).
void InstallFailureHandlers();
