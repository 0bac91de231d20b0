// What a running program's reads and writes do on the console: prompts, validation of typed
// lines, and the text form of values (above all the number format).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "interp/extended.h"
#include "interp/interp.h"
#include "platform/decimal.h"
#include "platform/console.h"

namespace {

void Prompt(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWriteChar('\b');  // the cursor stands on the prompt's last character
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Past this many repetitions of the exponent's multiplication (or division) by 10 the value
// is already infinite (or zero) in long double for every mantissa a 255-character line can
// hold (its magnitude lies within 1e-254 .. 1e255), so longer exponents are cut to it.
constexpr std::uint32_t kExponentCap = 6000;

// Numbers too long for the plain form: a mantissa with up to 15 significant digits (trailing
// zeros removed) and a signed exponent, e.g. 1.5E+300 or -1.79769313486232E+308.
String255 ExponentForm(double x) {
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%.14E", x);
  std::string_view s(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  std::size_t e = s.find('E');
  std::size_t end = e;
  while (end > 0 && s[end - 1] == '0') --end;
  if (end > 0 && s[end - 1] == '.') --end;
  String255 out(s.substr(0, end));
  out.append(s.substr(e));
  return out;
}

}  // namespace

// ---- Reading ----

void ReadItems(VarList* items) {
  for (Variable* item = items->First; item != nullptr; item = item->Next) {
    ValueRecord* v = ResolveVar(item);
    switch (v->VarType) {
      case vtReal: ReadNumber(v->RealValue); break;
      case vtString: ReadText(v); break;
      case vtBoolean: ReadLogical(v->BoolValue); break;
      default: break;
    }
  }
}

void ReadNumber(double& value) {
  String255 line;
  for (;;) {
    Prompt("?");
    ConsoleReadLine(line);  // flushes the prompt first; stops the run at the end of input
    double parsed;
    if (ParseNumber(line.view(), parsed)) {
      value = parsed;
      return;
    }
    ConsoleWrite("Erro.");
    ConsoleWriteChar('\n');
  }
}

void ReadText(ValueRecord* v) {
  String255 line;
  Prompt("?");
  ConsoleReadLine(line);
  v->SetText(line.view());
}

void ReadLogical(std::uint8_t& value) {
  String255 line;
  Prompt("(S,N)?");
  for (;;) {
    ConsoleReadLine(line);
    if (line.empty()) continue;
    char c = line[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'S' || c == 'V') {
      value = 1;
      return;
    }
    if (c == 'N' || c == 'F') {
      value = 0;
      return;
    }
  }
}

// The digits are accumulated in extended precision, the exponent applied by repeated
// multiplication or division by 10, and the result rounded once to a double. F is the
// arithmetic: Extended in the programs, both kinds in the tests that compare them.
namespace {

template <class F>
bool ParseNumberIn(std::string_view line, double& value) {
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  F v = F(0);
  std::size_t digits = 0;
  for (; i < n && IsDigit(line[i]); ++i, ++digits) v = v * F(10) + F(line[i] - '0');
  if (i < n && line[i] == '.') {
    F place = F(1) / F(10);
    for (++i; i < n && IsDigit(line[i]); ++i, ++digits) {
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
    for (; i < n && IsDigit(line[i]); ++i, ++exp_digits) {
      count = count * 10 + static_cast<std::uint32_t>(line[i] - '0');
      if (count > kExponentCap) count = kExponentCap;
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

}  // namespace

bool ParseNumber(std::string_view line, double& value) { return ParseNumberIn<Extended>(line, value); }
bool ParseNumberExt80(std::string_view line, double& value) { return ParseNumberIn<Ext80>(line, value); }
bool ParseNumberLongDouble(std::string_view line, double& value) {
  return ParseNumberIn<long double>(line, value);
}

// ---- Writing ----

// Plain decimals: the truncated integer part, then, when the fraction rounded to 7 places
// (halves upward, carried into the integer part when it reaches 1) is not 0, a point and its
// digits without trailing zeros; a "-" only when something non-zero is written. The rounding
// works on the exact binary value of the fraction with integer arithmetic, so a double just
// below a half is never taken for one. Magnitudes of 2^31 and more keep the same form with
// the exact digits of the integer part; only when that text would pass 255 characters (beyond
// about 1e254) is the exponent form of ExponentForm written instead. The run never produces
// infinities or NaNs (they stop it first); should one reach here it is written INF, -INF or NAN.
std::size_t FormatNumberTo(char* out, double x) {
  if (std::isnan(x)) {
    std::memcpy(out, "NAN", 3);
    return 3;
  }
  if (std::isinf(x)) {
    if (x < 0) {
      std::memcpy(out, "-INF", 4);
      return 4;
    }
    std::memcpy(out, "INF", 3);
    return 3;
  }
  const double a = std::fabs(x);
  const bool negative = x < 0;
  if (a >= 1e19) {  // an integer: a double this large has no fraction
    char buf[320];
    int n = std::snprintf(buf, sizeof buf, "%.0f", a);
    std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (len + (negative ? 1 : 0) > kNumberTextMax) {
      String255 e = ExponentForm(x);
      std::memcpy(out, e.data, e.size());
      return e.size();
    }
    std::size_t at = 0;
    if (negative) out[at++] = '-';
    std::memcpy(out + at, buf, len);
    return at + len;
  }
  std::uint64_t whole = static_cast<std::uint64_t>(a);
  const double f = a - static_cast<double>(whole);  // exact
  std::uint32_t fraction = 0;                        // in units of 1e-7
  if (f != 0.0) {
    // f = m / 2^k exactly, with m < 2^53 and k >= 53; f * 1e7 = m * 1e7 / 2^k.
    int exp = 0;
    const double mant = std::frexp(f, &exp);  // f = mant * 2^exp, 0.5 <= mant < 1
    const int k = 53 - exp;
    if (k < 100) {  // below 2^-47 the fraction rounds to 0
      __extension__ using Wide = unsigned __int128;
      const std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(mant, 53));
      const Wide p = static_cast<Wide>(m) * 10000000u;
      std::uint64_t q = static_cast<std::uint64_t>(p >> k);
      const Wide rest = p - (static_cast<Wide>(q) << k);
      if (rest >= (static_cast<Wide>(1) << (k - 1))) ++q;  // halves upward
      if (q >= 10000000u) ++whole;
      else fraction = static_cast<std::uint32_t>(q);
    }
  }
  std::size_t at = 0;
  if (negative && (whole != 0 || fraction != 0)) out[at++] = '-';
  at += WriteDecimal(out + at, whole);
  if (fraction != 0) {
    int used = 7;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --used;
    }
    out[at] = '.';
    for (int i = used; i > 0; --i) {
      out[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    at += 1 + static_cast<std::size_t>(used);
  }
  return at;
}

String255 FormatNumber(double x) {
  String255 out;
  out.len = static_cast<std::uint8_t>(FormatNumberTo(out.data, x));
  return out;
}
