// The console's number parser and number format: typed lines in, and the text of every
// accepted value, which must be short, plain and read back as nearly the same number.
#include <cfloat>
#include <cmath>
#include <string_view>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 255) size = 255;  // a typed line keeps at most 255 characters
  std::string_view line(reinterpret_cast<const char*>(data), size);
  double x = 0;
  if (!ParseNumber(line, x)) return 0;
  if (!std::isfinite(x)) __builtin_trap();
  String255 text = FormatNumber(x);
  std::string_view t = text.view();
  if (t.empty()) __builtin_trap();
  for (char c : t) {
    bool ok = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'E' || c == '+';
    if (!ok) __builtin_trap();
  }
  if (std::fabs(x) < 2147483648.0) {
    if (t.find('E') != std::string_view::npos) __builtin_trap();
    double back = 0;
    if (!ParseNumber(t, back)) __builtin_trap();
    // At most 7 decimals are written, and reading back may round once more.
    if (std::fabs(back - x) > 0.51e-7 + 4 * std::fabs(x) * DBL_EPSILON) __builtin_trap();
  }
  return 0;
}
