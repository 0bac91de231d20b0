#include "model/arena.h"

#include <cstdint>
#include <cstdlib>

#include "platform/fatal.h"

namespace {
constexpr std::size_t kChunk = std::size_t{1} << 20;
// Chunks are chained through their first word, so that they can all be released.
struct Chunk {
  Chunk* next;
};
Chunk* chunks = nullptr;
char* cursor = nullptr;
std::size_t room = 0;
}  // namespace

void ArenaReleaseAll() {
  while (chunks != nullptr) {
    Chunk* next = chunks->next;
    std::free(chunks);
    chunks = next;
  }
  cursor = nullptr;
  room = 0;
}

void* ArenaAllocate(std::size_t bytes, std::size_t align) {
  // Alignments are powers of two.
  std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(cursor)) & (align - 1);
  if (cursor == nullptr || pad + bytes > room) {
    std::size_t size = bytes + align + sizeof(Chunk) > kChunk ? bytes + align + sizeof(Chunk) : kChunk;
    auto* chunk = static_cast<Chunk*>(std::malloc(size));
    if (chunk == nullptr) FatalRuntime(reHeapOverflow);
    chunk->next = chunks;
    chunks = chunk;
    cursor = reinterpret_cast<char*>(chunk + 1);
    room = size - sizeof(Chunk);
    pad = (0 - reinterpret_cast<std::uintptr_t>(cursor)) & (align - 1);
  }
  void* p = cursor + pad;
  cursor += pad + bytes;
  room -= pad + bytes;
  return p;
}
