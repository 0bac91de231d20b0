/*
 * Loads the tab-separated message table into rows and looks rows up by kind plus code or by kind
 * plus starting text. Parse maps columns by their header names, Builtin parses the embedded table
 * once on first use, and both searches return pointers into the table's own rows, which hold only
 * while that table lives.
 */
#include "common/messages.h"

#include <array>

namespace alg {

extern const unsigned char kBuiltinMessages[];  // generated from data/mensagens.tsv, ends with a NUL

namespace {

// Empty cells are kept, so positions stay aligned with the header: "a\t\tb" gives three cells. The
// views point into the line.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return cells;
}

}  // namespace

MessageTable MessageTable::Parse(std::string_view tsv) {
  MessageTable table;
  static constexpr std::array<std::string_view, 6> kColumns = {"tipo", "codigo", "texto",
                                                                "significado", "dica", "acao"};
  // -1 marks a column the header does not name; its field stays empty in each row.
  std::array<int, 6> where{-1, -1, -1, -1, -1, -1};
  bool header = true;
  std::size_t pos = 0;
  while (pos < tsv.size()) {
    std::size_t end = tsv.find('\n', pos);
    if (end == std::string_view::npos) end = tsv.size();
    std::string_view line = tsv.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    auto cells = SplitTabs(line);
    if (header) {
      header = false;
      for (std::size_t c = 0; c < cells.size(); ++c)
        for (std::size_t k = 0; k < kColumns.size(); ++k)
          if (cells[c] == kColumns[k]) where[k] = static_cast<int>(c);
      continue;
    }
    std::array<std::string, 6> v;
    for (std::size_t k = 0; k < kColumns.size(); ++k)
      if (where[k] >= 0 && static_cast<std::size_t>(where[k]) < cells.size()) v[k] = cells[where[k]];
    table.rows_.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
  }
  return table;
}

const MessageTable& MessageTable::Builtin() {
  // The length is found by the closing NUL, so the data must hold no earlier one.
  static const MessageTable table = Parse(reinterpret_cast<const char*>(kBuiltinMessages));
  return table;
}

// The first match wins when rows repeat a key.
const Message* MessageTable::Find(std::string_view tipo, std::string_view codigo) const {
  for (const auto& m : rows_)
    if (m.tipo == tipo && m.codigo == codigo) return &m;
  return nullptr;
}

const Message* MessageTable::FindByText(std::string_view tipo, std::string_view text) const {
  const Message* best = nullptr;
  for (const auto& m : rows_) {
    // An empty texto is skipped because it would match any text.
    if (m.tipo != tipo || m.texto.empty() || !text.starts_with(m.texto)) continue;
    if (best == nullptr || m.texto.size() > best->texto.size()) best = &m;
  }
  return best;
}

}  // namespace alg
