// The texts of the explanations: data/diagnosticos.tsv, built into the library.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace diag {

struct TextRow {
  std::string codigo, causa, correcao;
};

// The row of `codigo`, or null.
const TextRow* FindText(std::string_view codigo);
// All rows, in the table's order.
const std::vector<TextRow>& AllTexts();
// The text with each {name} replaced by its value.
std::string Fill(std::string_view text, const std::vector<std::pair<std::string, std::string>>& params);

}  // namespace diag
