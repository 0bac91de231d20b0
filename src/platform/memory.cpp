#include "platform/memory.h"

#include <cstdint>
#include <sys/mman.h>

void* MapBlock(std::size_t bytes) {
  // Mapped with room to spare, then cut to the aligned part.
  const std::size_t spare = bytes + kHugePage;
  void* raw = ::mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + spare;
  if (end > aligned + bytes) ::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  void* block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  ::madvise(block, bytes, MADV_HUGEPAGE);  // a hint: refused, the block works with small pages
#endif
  return block;
}

void UnmapBlock(void* block, std::size_t bytes) { ::munmap(block, bytes); }
