// The formatter's entry point for the web page's modules: one C function, called from
// JavaScript with ccall('alg_format', 'string', ['string', 'number'], [source, lite]).
#include <string>

#include "base/encoding.h"
#include "format/format.h"

namespace {

void AppendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

extern "C" {

// `source`: the program text (UTF-8); `lite`: 1 for the reduced dialect. Returns JSON:
// {"texto": the formatted program} or {"erro": why, "linha": N (0: none)}, in UTF-8; the
// text stays valid until the next call.
const char* alg_format(const char* source, int lite) {
  static std::string result;
  const std::string utf8 = source != nullptr ? source : "";
  std::vector<std::size_t> bad;
  const std::string code = enc::Utf8ToCp850(utf8, &bad);
  result = "{";
  if (!bad.empty()) {
    result += "\"erro\":";
    AppendJsonString(result, "um caractere que a página de código 850 não tem");
    result += ",\"linha\":";
    result += std::to_string(bad.front());
    result += '}';
    return result.c_str();
  }
  const formatter::Result f = formatter::Format(code, lite != 0 ? formatter::Dialect::Lite : formatter::Dialect::Full);
  if (f.ok) {
    result += "\"texto\":";
    AppendJsonString(result, enc::Cp850ToUtf8(f.text));
  } else {
    result += "\"erro\":";
    AppendJsonString(result, f.why);
    result += ",\"linha\":";
    result += std::to_string(f.line);
  }
  result += "}";
  return result.c_str();
}

}
