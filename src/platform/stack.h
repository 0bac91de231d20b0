// Deep trees are walked recursively; the walks that may go deep run on a stack sized for the
// tree, so that depth is bounded by memory, not by the size of the main thread's stack.
#pragma once
#include <cstddef>

// Runs fn(arg) on a stack of at least `bytes` bytes and returns when it returns. Small
// requests run on the calling stack; larger ones on a stack of their own, waited for at once.
// A stack that cannot be had ends the run with the heap overflow report (203).
void RunWithStack(std::size_t bytes, void (*fn)(void*), void* arg);

// Stack bytes that one level of a recursive tree walk may use, with a wide margin. A walk
// over a tree needs a level for each node of its tallest expression and a few for each of at
// most kBlockLevels nested blocks (the parser's stack bounds the nesting).
#if defined(ALG_SANITIZED)
inline constexpr std::size_t kStackPerLevel = 2048;
#else
inline constexpr std::size_t kStackPerLevel = 512;
#endif
inline constexpr std::size_t kBlockLevels = 1024;

// The stack a walk over a tree whose tallest expression has `depth` levels needs.
inline constexpr std::size_t WalkStackBytes(std::size_t depth) {
  return (depth + kBlockLevels) * kStackPerLevel;
}
