// The tree's records come from a bump allocator: they are never freed, so nothing is
// gained by allocating them one by one.
#pragma once
#include <cstddef>
#include <new>
#include <utility>

void* ArenaAllocate(std::size_t bytes, std::size_t align);

// Frees every record at once (fuzz targets, between inputs); the tree is gone afterwards.
void ArenaReleaseAll();

template <typename T, typename... Args>
T* ArenaNew(Args&&... args) {
  return new (ArenaAllocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
}
