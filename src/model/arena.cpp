#include "model/arena.h"

#include <cstdint>
#include <cstdlib>

#include "platform/fatal.h"
#include "platform/memory.h"

// Under the address sanitizer every chunk comes from malloc: its leak check looks for
// pointers in malloc's blocks, not in blocks mapped straight from the system.
#if defined(__SANITIZE_ADDRESS__)
#define ALG_ARENA_MALLOC_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALG_ARENA_MALLOC_ONLY 1
#endif
#endif
#if !defined(ALG_ARENA_MALLOC_ONLY)
#define ALG_ARENA_MALLOC_ONLY 0
#endif

#if ALG_ARENA_MALLOC_ONLY
#include <sanitizer/asan_interface.h>
#endif

namespace {
// Some records are allocated shorter than their type (a leaf without its operand fields, a
// command up to its kind's last field), so a reader that touched another kind's field would
// read its neighbour. Under the address sanitizer every allocation is followed by a poisoned
// gap, so that such a read is reported instead.
constexpr std::size_t kRedZone = ALG_ARENA_MALLOC_ONLY ? 16 : 0;
// The first chunk is small, so that a small program starts at once; the later ones are big
// blocks from the system (huge pages where it has them), as a big tree fills them anyway.
constexpr std::size_t kFirstChunk = std::size_t{1} << 20;
constexpr std::size_t kBigChunk = 16 * kHugePage;
// Chunks are chained through their header, so that they can all be released.
struct Chunk {
  Chunk* next;
  std::size_t mapped;  // the size of a block from the system; 0 for one from malloc
  std::size_t size;    // the whole block's size
};
Chunk* chunks = nullptr;
char* cursor = nullptr;
std::size_t room = 0;

Chunk* NewChunk(std::size_t bytes, std::size_t align) {
  const std::size_t need = bytes + align + kRedZone + 8 + sizeof(Chunk);
  if (!ALG_ARENA_MALLOC_ONLY && chunks != nullptr) {
    const std::size_t size = (need > kBigChunk ? need + kHugePage - 1 : kBigChunk) / kHugePage * kHugePage;
    if (void* block = MapBlock(size)) {
      auto* chunk = static_cast<Chunk*>(block);
      chunk->mapped = size;
      chunk->size = size;
      room = size - sizeof(Chunk);
      return chunk;
    }
  }
  const std::size_t size = need > kFirstChunk ? need : kFirstChunk;
  auto* chunk = static_cast<Chunk*>(std::malloc(size));
  if (chunk == nullptr) FatalRuntime(reHeapOverflow);
  chunk->mapped = 0;
  chunk->size = size;
  room = size - sizeof(Chunk);
  return chunk;
}
}  // namespace

void ArenaReleaseAll() {
  while (chunks != nullptr) {
    Chunk* next = chunks->next;
    if (chunks->mapped != 0) {
      UnmapBlock(chunks, chunks->mapped);
    } else {
#if ALG_ARENA_MALLOC_ONLY
      ASAN_UNPOISON_MEMORY_REGION(chunks, chunks->size);
#endif
      std::free(chunks);
    }
    chunks = next;
  }
  cursor = nullptr;
  room = 0;
}

void* ArenaAllocate(std::size_t bytes, std::size_t align) {
  // Alignments are powers of two.
  std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(cursor)) & (align - 1);
  if (cursor == nullptr || pad + bytes > room) {
    Chunk* chunk = NewChunk(bytes, align);
    chunk->next = chunks;
    chunks = chunk;
    cursor = reinterpret_cast<char*>(chunk + 1);
    pad = (0 - reinterpret_cast<std::uintptr_t>(cursor)) & (align - 1);
  }
  void* p = cursor + pad;
  cursor += pad + bytes;
  room -= pad + bytes;
  if constexpr (kRedZone != 0) {
    // The gap starts at the next 8-byte boundary: the sanitizer poisons whole 8-byte granules.
    std::size_t to_granule = (0 - reinterpret_cast<std::uintptr_t>(cursor)) & 7;
    if (to_granule + kRedZone <= room) {
#if ALG_ARENA_MALLOC_ONLY
      ASAN_POISON_MEMORY_REGION(cursor + to_granule, kRedZone);
#endif
      cursor += to_granule + kRedZone;
      room -= to_granule + kRedZone;
    }
  }
  return p;
}
