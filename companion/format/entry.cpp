// The formatter's entry point for the web page's modules: one C function, called from
// JavaScript with ccall('alg_format', 'string', ['string', 'number'], [source, lite]).
#include <string>

#include "base/encoding.h"
#include "diag/diag.h"
#include "format/format.h"

extern "C" {

// `source`: the program text (UTF-8); `lite`: 1 for the reduced dialect. Returns JSON:
// {"texto": the formatted program} or {"erro": why, "linha": N (0: none)}, in UTF-8; the
// text stays valid until the next call.
const char* alg_format(const char* source, int lite) {
  static std::string result;
  std::vector<std::size_t> bad;
  const std::string code = enc::Utf8ToCp850(source != nullptr ? source : "", &bad);
  std::string out(1, '{');
  const formatter::Result f =
      bad.empty() ? formatter::Format(code, lite != 0 ? formatter::Dialect::Lite : formatter::Dialect::Full)
                  : formatter::Result{false, {}, "um caractere que a página de código 850 não tem", bad.front()};
  if (f.ok) {
    out += "\"texto\":";
    diag::JsonString(out, enc::Cp850ToUtf8(f.text));
  } else {
    out += "\"erro\":";
    diag::JsonString(out, f.why);
    out += ",\"linha\":";
    out += std::to_string(f.line);
  }
  out += '}';
  result = std::move(out);
  return result.c_str();
}

}
