// Report bytes in: the reader of the CSV reports that `alg corrige --juntar` puts together.
// A report read is written again and read back: the second writing is the first, byte for
// byte; what the reader says of a bad report holds no control byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "teach/grading.h"

namespace {

std::vector<std::pair<std::string, double>> Grades(const teach::ReportPart& part) {
  std::vector<std::pair<std::string, double>> grades;
  for (const auto& r : part.Runs) grades.emplace_back(r.Program, r.Credit * part.MaxGrade);
  return grades;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  teach::ReportPart first;
  std::string why;
  if (!teach::ParseReport(bytes, first, why)) {
    for (char c : why)
      if ((static_cast<unsigned char>(c) < 32 && c != '\t') || c == 127) __builtin_trap();
    return 0;
  }
  const std::string written = teach::CsvReport(first, Grades(first));
  teach::ReportPart second;
  if (!teach::ParseReport(written, second, why)) __builtin_trap();
  if (second.Runs.size() != first.Runs.size()) __builtin_trap();
  if (teach::CsvReport(second, Grades(second)) != written) __builtin_trap();
  return 0;
}
