// The reserved words of the full language that the reduced dialect leaves free (ordinary
// names there): the words of the counted loop. ENQUANTO and FIM_ENQUANTO stay reserved.
// The dialect's keyword table drops them; the language description (alg_langgen) lists them.
#pragma once
#include <string_view>

inline constexpr std::string_view kLiteFreeWords[] = {"ATE", "FIM_PARA", "PARA", "PASSO"};
