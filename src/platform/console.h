// The console: buffered writing to standard output and line reading from standard input.
// All output is flushed before input is awaited and at every exit.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/shortstring.h"

void ConsoleWrite(std::string_view text);
void ConsoleWriteChar(char c);
void ConsoleWriteDecimal(std::uint64_t value);
// Writes the pending output; a failure ends the run with the write fault report (101).
void ConsoleFlush();
// Best-effort flush for the fatal paths: never reports, never recurses.
void ConsoleFlushQuietly();
// Every byte handed to the console so far, written out or not.
std::uint64_t ConsoleBytesWritten();
// Counts bytes that a fatal report wrote to standard output past the console.
void ConsoleCountWrittenAside(std::size_t n);
// Counts from zero again, from the bytes not yet handed out (a new run in the same process).
void ConsoleResetCount();

// Flushes, then reads one line: a line ends at a line feed, and a carriage return right
// before it is dropped. The first 255 characters are kept, the rest of the line is
// discarded. When standard input ends before the line begins, the run stops with the
// read fault report (100); a last line without its line feed is still a line.
void ConsoleReadLine(String255& line);

// Like ConsoleReadLine, but returns false at the end of input instead of stopping.
bool ConsoleTryReadLine(String255& line);

bool ConsoleIsTerminal();
