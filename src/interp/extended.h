// The extended precision in which typed numbers are read: a 64-bit significand with an
// explicit leading bit, rounding to nearest with ties to even after every operation, and a
// 15-bit exponent (the x87 extended format). Where long double is that format it is used as
// it is; elsewhere (quad precision, or a long double that is just a double) the software
// type Ext80 below gives the same results, operation for operation.
//
// Ext80 covers what reading a number needs: non-negative values, products, quotients, sums
// and the conversion to double. Values below the smallest normal extended number are taken
// as zero: the reader only divides further from there, and every such value converts to a
// double zero anyway.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>

class Ext80 {
 public:
  constexpr Ext80() = default;
  constexpr Ext80(int small) {  // NOLINT: the digits and constants of the reader
    if (small > 0) {
      std::uint64_t m = static_cast<std::uint64_t>(small);
      int e = 63;
      while ((m >> 63) == 0) {
        m <<= 1;
        --e;
      }
      m_ = m;
      e_ = e;
    }
  }

  friend Ext80 operator*(Ext80 a, Ext80 b) {
    if (a.IsInf() || b.IsInf()) return (a.IsZero() || b.IsZero()) ? Ext80() : Inf();
    if (a.IsZero() || b.IsZero()) return Ext80();
    const U128 p = static_cast<U128>(a.m_) * b.m_;
    return Round(p, a.e_ + b.e_ - 126, false);
  }

  friend Ext80 operator/(Ext80 a, Ext80 b) {
    if (b.IsZero()) return a.IsZero() ? Ext80() : Inf();
    if (a.IsZero() || b.IsInf()) return Ext80();
    if (a.IsInf()) return Inf();
    // Long division in two steps gives 127 quotient bits and a remainder.
    const U128 n1 = static_cast<U128>(a.m_) << 64;
    const U128 q1 = n1 / b.m_;
    const U128 r1 = n1 % b.m_;
    const U128 n2 = r1 << 64;
    const U128 q2 = n2 / b.m_;
    const bool rest = (n2 % b.m_) != 0 || (q2 & 3) != 0;
    return Round((q1 << 62) | (q2 >> 2), a.e_ - b.e_ - 126, rest);
  }

  friend Ext80 operator+(Ext80 a, Ext80 b) {
    if (a.IsInf() || b.IsInf()) return Inf();
    if (a.IsZero()) return b;
    if (b.IsZero()) return a;
    if (a.e_ < b.e_) {
      const Ext80 t = a;
      a = b;
      b = t;
    }
    const int d = a.e_ - b.e_;
    const U128 big = static_cast<U128>(a.m_) << 62;
    U128 small = static_cast<U128>(b.m_) << 62;
    bool rest = false;
    if (d >= 127) {
      small = 0;
      rest = true;
    } else if (d > 0) {
      rest = (small & ((static_cast<U128>(1) << d) - 1)) != 0;
      small >>= d;
    }
    return Round(big + small, a.e_ - 125, rest);
  }

  Ext80& operator+=(Ext80 b) { return *this = *this + b; }
  Ext80& operator*=(Ext80 b) { return *this = *this * b; }
  Ext80& operator/=(Ext80 b) { return *this = *this / b; }

  // The nearest double (ties to even), infinite beyond the double range.
  explicit operator double() const {
    if (IsZero()) return 0.0;
    if (IsInf()) return HUGE_VAL;
    // A double keeps 53 bits of a normal value, fewer of a subnormal one.
    int keep = 53;
    if (e_ < -1022) keep = 53 - (-1022 - e_);
    if (keep < 0) return 0.0;
    const int drop = 64 - keep;
    std::uint64_t kept = drop >= 64 ? 0 : m_ >> drop;
    const std::uint64_t rest = drop >= 64 ? m_ : m_ & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = drop >= 65 ? 0 : std::uint64_t{1} << (drop - 1);
    if (drop <= 64 && (rest > half || (rest == half && (kept & 1) != 0))) ++kept;
    return std::ldexp(static_cast<double>(kept), e_ - keep + 1);
  }

 private:
  __extension__ typedef unsigned __int128 U128;
  static constexpr int kMaxExp = 16383;   // the largest finite value is below 2^16384
  static constexpr int kMinExp = -16382;  // the smallest normal value is 2^-16382

  static constexpr Ext80 Inf() {
    Ext80 x;
    x.e_ = kMaxExp + 1;
    x.m_ = std::uint64_t{1} << 63;
    return x;
  }
  constexpr bool IsZero() const { return m_ == 0; }
  constexpr bool IsInf() const { return e_ > kMaxExp; }

  // The value x * 2^e, where `rest` says that x was cut and the true value lies above it.
  static Ext80 Round(U128 x, int e, bool rest) {
    int top = 127;
    while ((x >> top) == 0) --top;
    const int shift = 127 - top;
    x <<= shift;
    e -= shift;
    std::uint64_t hi = static_cast<std::uint64_t>(x >> 64);
    const std::uint64_t lo = static_cast<std::uint64_t>(x);
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    int exp = e + 127;  // the value is hi * 2^(exp - 63)
    if (lo > kHalf || (lo == kHalf && (rest || (hi & 1) != 0))) {
      ++hi;
      if (hi == 0) {
        hi = kHalf;
        ++exp;
      }
    }
    if (exp > kMaxExp) return Inf();
    if (exp < kMinExp) return Ext80();
    Ext80 r;
    r.m_ = hi;
    r.e_ = exp;
    return r;
  }

  std::uint64_t m_ = 0;  // the significand, its leading bit set unless the value is zero
  int e_ = 0;            // the value is m_ * 2^(e_ - 63)
};

// The type of the reader's arithmetic on this platform.
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
using Extended = long double;
#else
using Extended = Ext80;
#endif
