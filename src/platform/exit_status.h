// The exit statuses of the programs, all in one table: the driver's normal end, the fatal
// stops, the run-time error numbers (the process exits with the number it reports) and the
// fuzzing builds' step budget. The README lists the same statuses; a test keeps the two in step.
#pragma once

// X(name, status, what the README says of it). Only the fuzzing builds use the last row.
#define ALG_EXIT_STATUSES(X)                                     \
  X(esNormal, 0, "normal run")                                   \
  X(esScannerLimit, 1, "scanner limit")                          \
  X(reFileNotFound, 2, "file not found")                         \
  X(rePathNotFound, 3, "path not found")                         \
  X(reTooManyOpenFiles, 4, "too many open files")                \
  X(reAccessDenied, 5, "access denied")                          \
  X(reReadFault, 100, "read fault")                              \
  X(reWriteFault, 101, "write fault")                            \
  X(reDivisionByZero, 200, "division by zero")                   \
  X(reHeapOverflow, 203, "out of memory")                        \
  X(reFloatOverflow, 205, "overflow")                            \
  X(esStepBudget, 250, "step budget")                            \
  X(esInternal, 255, "internal error")

enum ExitStatus : int {
#define ALG_EXIT_ENUM(name, status, text) name = status,
  ALG_EXIT_STATUSES(ALG_EXIT_ENUM)
#undef ALG_EXIT_ENUM
};

struct ExitStatusRow {
  int Status;
  const char* Name;
  const char* Text;
};

inline constexpr ExitStatusRow kExitStatuses[] = {
#define ALG_EXIT_ROW(name, status, text) {status, #name, text},
    ALG_EXIT_STATUSES(ALG_EXIT_ROW)
#undef ALG_EXIT_ROW
};

// The statuses a real program can end with; the fuzzing budget is not one of them.
constexpr bool IsProgramStatus(int status) { return status != esStepBudget; }
