// Reading a typed number: the digits are accumulated in extended precision (Extended), the
// exponent applied by repeated multiplication or division by 10, and the result rounded once
// to a double. F is the arithmetic type; the tests compare the software type with the
// hardware one.
#pragma once
#include <cmath>
#include <cstdint>
#include <string_view>

#include "interp/extended.h"

namespace number_read {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Past this many repetitions of the exponent's multiplication (or division) by 10 the value
// is already infinite (or zero) in extended precision for every mantissa a 255-character line
// can hold (its magnitude lies within 1e-254 .. 1e255), so longer exponents are cut to it.
constexpr std::uint32_t kExponentCap = 6000;

}  // namespace number_read

template <class F>
bool ParseNumberIn(std::string_view line, double& value) {
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  F v = F(0);
  std::size_t digits = 0;
  for (; i < n && number_read::IsDigit(line[i]); ++i, ++digits) v = v * F(10) + F(line[i] - '0');
  if (i < n && line[i] == '.') {
    F place = F(1) / F(10);
    for (++i; i < n && number_read::IsDigit(line[i]); ++i, ++digits) {
      v += F(line[i] - '0') * place;
      place /= F(10);
    }
  }
  if (digits == 0) return false;
  if (i < n && (line[i] == 'e' || line[i] == 'E')) {
    ++i;
    bool down = false;
    if (i < n && (line[i] == '+' || line[i] == '-')) down = line[i++] == '-';
    std::uint32_t count = 0;
    std::size_t exp_digits = 0;
    for (; i < n && number_read::IsDigit(line[i]); ++i, ++exp_digits) {
      count = count * 10 + static_cast<std::uint32_t>(line[i] - '0');
      if (count > number_read::kExponentCap) count = number_read::kExponentCap;
    }
    if (exp_digits == 0) return false;
    if (down) {
      for (; count > 0; --count) v /= F(10);
    } else {
      for (; count > 0; --count) v *= F(10);
    }
  }
  if (i != n) return false;
  const double result = negative ? -static_cast<double>(v) : static_cast<double>(v);
  if (std::isinf(result)) return false;  // outside the range of a double
  value = result;
  return true;
}

