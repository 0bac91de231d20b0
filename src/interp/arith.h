// The rules of the running program's values, written once for the compiled form and the tree
// walk: number arithmetic and where it stops the run, the text join, text order and store,
// and the counted loop's step. A stop is handed to `stop` (a callable that does not return),
// so that each engine reports it with what it knows of the command under way.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/exit_status.h"

namespace arith {

// A result that left the double range although both operands were inside it stops the run.
// result - result is 0 for every finite result and not a number for an infinity: the test is
// one subtraction and one comparison, with no constant to load.
template <class Stop>
[[gnu::always_inline]] inline double Checked(double result, double a, double b, Stop stop) {
  const double spread = result - result;
  if (spread != spread) [[unlikely]] {
    if (std::isfinite(a) && std::isfinite(b)) stop(reFloatOverflow);
  }
  return result;
}

template <class Stop>
[[gnu::always_inline]] inline double Add(double a, double b, Stop stop) {
  return Checked(a + b, a, b, stop);
}
template <class Stop>
[[gnu::always_inline]] inline double Sub(double a, double b, Stop stop) {
  return Checked(a - b, a, b, stop);
}
template <class Stop>
[[gnu::always_inline]] inline double Mul(double a, double b, Stop stop) {
  return Checked(a * b, a, b, stop);
}
template <class Stop>
[[gnu::always_inline]] inline double Div(double a, double b, Stop stop) {
  if (b == 0.0) [[unlikely]] stop(reDivisionByZero);
  return Checked(a / b, a, b, stop);
}
inline double Neg(double a) { return -a; }

// Texts are length-prefixed buffers: a length byte, then the characters.
// Text order: unsigned bytes over the shorter length, then the shorter text is less.
inline int CompareText(const std::uint8_t* a, const std::uint8_t* b) {
  const std::size_t na = a[0], nb = b[0];
  const int c = std::memcmp(a + 1, b + 1, na < nb ? na : nb);
  if (c != 0) return c;
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

// The joined text cut to 255 characters, then to the capacity of the result. The result
// buffer may be one of the operands: the join goes through a local buffer then.
inline void Join(std::uint8_t* out, std::size_t capacity, const std::uint8_t* a, const std::uint8_t* b) {
  const std::size_t na = a[0];
  std::size_t nb = b[0];
  if (nb > 255 - na) nb = 255 - na;
  std::size_t n = na + nb;
  if (n > capacity) n = capacity;
  if (out == a || out == b) {
    std::uint8_t buf[255];
    std::memcpy(buf, a + 1, na);
    std::memcpy(buf + na, b + 1, nb);
    std::memcpy(out + 1, buf, n);
  } else {
    const std::size_t ka = na < n ? na : n;
    std::memcpy(out + 1, a + 1, ka);
    std::memcpy(out + 1 + ka, b + 1, n - ka);
  }
  out[0] = static_cast<std::uint8_t>(n);
}

// A text stored in a variable of the given capacity: its first `capacity` characters.
inline void Store(std::uint8_t* out, std::size_t capacity, const std::uint8_t* t) {
  std::size_t n = t[0];
  if (n > capacity) n = capacity;
  std::memmove(out + 1, t + 1, n);
  out[0] = static_cast<std::uint8_t>(n);
}

// X <- X + T: the first 255 characters of the join, cut to X's capacity (at most 255), are
// X's text followed by as much of T as fits.
inline void Append(std::uint8_t* x, std::size_t capacity, const std::uint8_t* t) {
  const std::size_t nx = x[0];
  const std::size_t room = capacity > nx ? capacity - nx : 0;
  std::size_t n = t[0];
  if (n > room) n = room;
  std::memmove(x + 1 + nx, t + 1, n);
  x[0] = static_cast<std::uint8_t>(nx + n);
}

// The counted loop. Its direction is chosen once, before the first test: upward when the
// final value is not below the initial index. Only the magnitude of the step counts; the
// tests and increments read the final value and the step again at every pass.
inline bool CountsUp(double final_value, double index) { return final_value >= index; }
inline bool GoesOn(bool up, double final_value, double index) {
  return up ? !(final_value < index) : !(final_value > index);
}
// The index after a step; like every arithmetic result, one that leaves the double range
// stops the run.
template <class Stop>
[[gnu::always_inline]] inline double Stepped(bool up, double index, double step, Stop stop) {
  return Add(index, up ? std::fabs(step) : -std::fabs(step), stop);
}

}  // namespace arith
