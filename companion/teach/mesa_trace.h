// The trace file between `alg mesa` and algexec-mesa: a header page that the interpreter keeps
// mapped (so its counts survive however the run ends), then one text line per row:
// line TAB outcome TAB command TAB changes, with "\\", "\t" and "\n" escaped; the outcome is
// "V" or "F" for a test, "E" for the command that a run-time report stopped, "-" for any other.
#pragma once
#include <cstdint>

namespace mesa {

struct TraceHeader {
  std::uint32_t Started;   // 1 once the run of an accepted program has begun
  std::uint32_t Reserved;
  std::uint64_t Rows;      // rows written
  std::uint64_t Omitted;   // rows left out beyond the limit
};

inline constexpr long kRowsOffset = 4096;

}  // namespace mesa
