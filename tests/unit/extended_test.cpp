// The software extended type reads typed numbers exactly as the hardware extended type does:
// every line of a table and of a large random sample gives the same double (or the same
// rejection) through both. On a platform whose long double is not the x87 format only the
// values known from the x87 results are checked.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "interp/number_read.h"

namespace {

constexpr bool kHardwareExtended = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Both readings of one line: accepted alike, and to the same bits.
void ExpectSameReading(const std::string& line) {
  double soft = -1.0, hard = -1.0;
  const bool soft_ok = ParseNumberExt80(line, soft);
  const bool hard_ok = ParseNumberLongDouble(line, hard);
  ASSERT_EQ(soft_ok, hard_ok) << line;
  ASSERT_EQ(Bits(soft), Bits(hard)) << line << ": " << soft << " against " << hard;
}

TEST(Extended, KnownResultsOfTheX87Reading) {
  // Values whose x87 reading differs from the correctly rounded decimal, or sits at an edge.
  struct Case {
    const char* line;
    std::uint64_t bits;
  };
  const Case cases[] = {
      {"67807.22019", 0x40f08df385e5f30fULL},  // one unit above the nearest double
      {"0.1", 0x3fb999999999999aULL},
      {"1e308", 0x7fe1ccf385ebc8a0ULL},
      {"1.7976931348623157e308", 0x7fefffffffffffffULL},
      {"4.9e-324", 0x0000000000000001ULL},
      {"2e-324", 0x0000000000000000ULL},
      {"1e-400", 0x0000000000000000ULL},
      {"-0", 0x8000000000000000ULL},
      {"123456789012345678901234567890", 0x45f8ee90ff6c373eULL},
  };
  for (const Case& c : cases) {
    double v = -1.0;
    ASSERT_TRUE(ParseNumberExt80(c.line, v)) << c.line;
    EXPECT_EQ(Bits(v), c.bits) << c.line;
    if (kHardwareExtended) ExpectSameReading(c.line);
  }
  double v = 0.0;
  EXPECT_FALSE(ParseNumberExt80("1e309", v));          // beyond the double range
  EXPECT_FALSE(ParseNumberExt80("1e99999999999", v));  // the capped exponent still overflows
}

TEST(Extended, TableOfTypedNumbersMatchesTheHardware) {
  if (!kHardwareExtended) GTEST_SKIP() << "long double is not the x87 format here";
  const char* lines[] = {
      "0", "1", "-1", "+7", "  3.5", "\t-2.25", "10", "0.5", "0.3333333", "2.675", "1.005",
      "9007199254740993", "18446744073709551615", "18446744073709551617", "0.000000000000000001",
      "123.456e-7", "5e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
      "2.2250738585072011e-308", "2.2250738585072014e-308", "1.7976931348623158e308",
      "1.7976931348623159e308", "1e4932", "1e-4940", "3.", ".5", "1.e5", "1e", "e5", "1e+", "--1",
      "12ab", "1,5", "99999999999999999999999999999999999999999999999999.99999999999999999999",
      "0.00000000000000000000000000000000000000000000000000000000000000000001e-250",
  };
  for (const char* line : lines) ExpectSameReading(line);
  // Every digit count up to the longest line, near powers of ten.
  for (int k = 1; k < 255; ++k) {
    ExpectSameReading(std::string(static_cast<std::size_t>(k), '9'));
    std::string small = "0.";
    small.append(static_cast<std::size_t>(k - 1), '0');
    small.push_back('1');
    ExpectSameReading(small);
  }
}

TEST(Extended, RandomTypedNumbersMatchTheHardware) {
  if (!kHardwareExtended) GTEST_SKIP() << "long double is not the x87 format here";
  std::mt19937_64 rng(20261224);
  char line[64];
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t r = rng();
    switch (i % 3) {
      case 0:  // five digits, a point, five digits: where the two precisions part most often
        std::snprintf(line, sizeof line, "%05llu.%05llu", static_cast<unsigned long long>(r % 100000),
                      static_cast<unsigned long long>((r >> 20) % 100000));
        break;
      case 1:  // up to 19 significant digits with a point anywhere
      {
        const int n = std::snprintf(line, sizeof line, "%llu", static_cast<unsigned long long>(r >> (r % 40)));
        const int at = n - static_cast<int>((r >> 58) % static_cast<std::uint64_t>(n));
        std::memmove(line + at + 1, line + at, static_cast<std::size_t>(n - at + 1));
        line[at] = '.';
        break;
      }
      default:  // an exponent over the whole double range
        std::snprintf(line, sizeof line, "%llu.%llue%d", static_cast<unsigned long long>(r % 1000),
                      static_cast<unsigned long long>((r >> 10) % 1000000),
                      static_cast<int>((r >> 40) % 660) - 330);
        break;
    }
    ExpectSameReading(line);
  }
}

}  // namespace
