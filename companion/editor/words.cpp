#include "editor/words.h"

#include <map>
#include <string>

#include "generated/language.h"

namespace editor {

extern const unsigned char kWordMeanings[];

namespace {

const std::map<std::string, std::string, std::less<>>& Table() {
  static const std::map<std::string, std::string, std::less<>> table = [] {
    std::map<std::string, std::string, std::less<>> t;
    std::string_view text(reinterpret_cast<const char*>(kWordMeanings));
    bool header = true;
    while (!text.empty()) {
      const std::size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      const std::size_t tab = line.find('\t');
      if (header || tab == std::string_view::npos) {
        header = false;
        continue;
      }
      t.emplace(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string_view WordMeaning(std::string_view upper) {
  const auto& t = Table();
  if (auto it = t.find(upper); it != t.end()) return it->second;
  for (std::string_view w : language::kReservedWords)
    if (w == upper) {
      auto any = t.find("*");
      return any != t.end() ? std::string_view(any->second) : std::string_view();
    }
  return {};
}

}  // namespace editor
