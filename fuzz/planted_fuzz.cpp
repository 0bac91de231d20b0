// A target with a planted signed overflow on every input of three bytes or more. It exists
// to prove that fuzz/run fails when a target reports undefined behaviour; fuzz/run runs it
// only when asked to (tools/check does).
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  volatile int base = INT_MAX - 2;
  int sum = base + static_cast<int>(size);  // overflows from size 3 on
  return size > 0 && data[0] == static_cast<std::uint8_t>(sum) ? 0 : 0;
}
