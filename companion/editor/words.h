// The one-line meanings of the reserved words, in Portuguese (data/palavras.tsv, built in).
#pragma once
#include <string_view>

namespace editor {

// The meaning of a reserved word (upper case); the row `*` for a reserved word the table
// does not name (the words no command uses); empty for a word that is not reserved.
std::string_view WordMeaning(std::string_view upper);

}  // namespace editor
