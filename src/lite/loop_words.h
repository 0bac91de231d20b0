// The reserved words of the full language that the reduced dialect leaves free (ordinary names
// there, as it has no counted loop), and its reserved words: the full list without them.
#pragma once
#include <string_view>

#include "lexer/keyword_list.h"

inline constexpr std::string_view kLoopWords[] = {"ATE", "FIM_PARA", "PARA", "PASSO"};
inline constexpr auto kLiteWords = KeywordsWithout(kAllKeywords, kLoopWords);
