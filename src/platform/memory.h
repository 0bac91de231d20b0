// Large blocks of memory straight from the system, for the tree's arena. Where the system
// offers huge pages a block asks for them, so that a big tree costs one page fault per
// 2 MB instead of one per 4 KB.
#pragma once
#include <cstddef>

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A block of the given size (a multiple of kHugePage), aligned to kHugePage; null when the
// system refuses it.
void* MapBlock(std::size_t bytes);

// Gives back a block from MapBlock.
void UnmapBlock(void* block, std::size_t bytes);
