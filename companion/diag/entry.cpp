// The entry point of the web page's modules: one C function, called from JavaScript with
// ccall('alg_diagnose', 'string', ['string', 'number', 'string'], [source, lite, event]).
#include <string>

#include "diag/diag.h"

extern "C" {

// `source`: the program text (UTF-8); `lite`: 1 for the reduced dialect; `event`: the first
// error line of the event channel (or the whole channel text). Returns the diagnosis as JSON
// (see web/README.md); the text stays valid until the next call.
const char* alg_diagnose(const char* source, int lite, const char* event) {
  static std::string result;
  diag::Event e = diag::FirstError(event != nullptr ? event : "");
  diag::Diagnosis d = diag::Diagnose(source != nullptr ? source : "", lite != 0 ? diag::Dialect::Lite : diag::Dialect::Full, e);
  result = diag::ToJson(d);
  return result.c_str();
}

// The warnings before a run (lines over 255 characters, LITERAL sizes over 255), as a JSON array.
const char* alg_diagnose_warnings(const char* source) {
  static std::string result;
  std::string list;
  for (const diag::Diagnosis& d : diag::Warnings(source != nullptr ? source : "")) {
    list += list.empty() ? "[" : ",";
    list += diag::ToJson(d);
  }
  list += list.empty() ? "[]" : "]";
  result = std::move(list);
  return result.c_str();
}

}
