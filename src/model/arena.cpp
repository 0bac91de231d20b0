#include "model/arena.h"

#include <cstdint>
#include <cstdlib>

#include "platform/fatal.h"

namespace {
constexpr std::size_t kChunk = std::size_t{1} << 20;
char* cursor = nullptr;
std::size_t room = 0;
}  // namespace

void* ArenaAllocate(std::size_t bytes, std::size_t align) {
  std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(cursor) % align) % align;
  if (cursor == nullptr || pad + bytes > room) {
    std::size_t size = bytes + align > kChunk ? bytes + align : kChunk;
    cursor = static_cast<char*>(std::malloc(size));
    if (cursor == nullptr) FatalRuntime(reHeapOverflow);
    room = size;
    pad = (align - reinterpret_cast<std::uintptr_t>(cursor) % align) % align;
  }
  void* p = cursor + pad;
  cursor += pad + bytes;
  room -= pad + bytes;
  return p;
}
