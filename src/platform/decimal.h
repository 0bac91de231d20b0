// The one integer-to-text writer: no allocation, so the fatal stops may use it too.
#pragma once
#include <cstddef>
#include <cstdint>

// Characters of the longest 64-bit value.
inline constexpr std::size_t kDecimalMax = 20;

// Writes value in decimal at out, which has room for kDecimalMax characters; returns the
// number written.
inline std::size_t WriteDecimal(char* out, std::uint64_t value) {
  char digits[kDecimalMax];
  std::size_t d = kDecimalMax;
  do {
    digits[--d] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  const std::size_t n = kDecimalMax - d;
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[d + i];
  return n;
}
