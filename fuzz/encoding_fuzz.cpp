// Bytes in: the code page 850 <-> UTF-8 conversion of the front ends and the visible form of
// text. Code page 850 survives the way to UTF-8 and back byte for byte; UTF-8 fed in pieces
// converts as it does whole; what ShowControls gives is valid UTF-8 without control bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "base/visible.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::string utf8 = enc::Cp850ToUtf8(bytes);
  if (!enc::IsValidUtf8(utf8)) __builtin_trap();
  std::vector<std::size_t> lost;
  if (enc::Utf8ToCp850(utf8, &lost) != bytes || !lost.empty()) __builtin_trap();

  std::vector<std::size_t> bad_lines;
  std::string whole = enc::Utf8ToCp850(bytes, &bad_lines);
  enc::Utf8Decoder decoder;
  std::string pieces;
  std::size_t unmapped = 0;
  for (std::size_t at = 0, turn = 0; at < bytes.size();) {
    std::size_t n = std::min(bytes.size() - at, 1 + turn++ % 5);
    std::size_t bad = 0;
    pieces += decoder.Feed(bytes.substr(at, n), &bad);
    unmapped += bad;
    at += n;
  }
  std::size_t bad = 0;
  pieces += decoder.Finish(&bad);
  unmapped += bad;
  if (pieces != whole || unmapped != bad_lines.size()) __builtin_trap();
  if (enc::IsValidUtf8(bytes) && enc::Cp850ToUtf8(whole).size() > 3 * bytes.size() + 3) __builtin_trap();

  for (VisibleOptions o : {VisibleOptions{}, VisibleOptions{true, false}}) {
    std::string shown = ShowControls(bytes, o);
    if (!enc::IsValidUtf8(shown)) __builtin_trap();
    for (char c : shown) {
      auto u = static_cast<unsigned char>(c);
      bool kept = (c == '\n' && o.keep_newline) || (c == '\t' && o.keep_tab);
      if ((u < 32 || u == 127) && !kept) __builtin_trap();
    }
    if (HasControls(bytes, o) != (shown != bytes)) __builtin_trap();
    if (ShowControls(shown, o) != shown) __builtin_trap();  // the visible form shows as itself
  }
  return 0;
}
