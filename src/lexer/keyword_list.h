// Every reserved word of the full language with its token code, in ascending byte order.
// Each dialect builds its own table from this list at compile time.
#pragma once
#include <array>

#include "lexer/keywords.h"

inline constexpr KeywordEntry kAllKeywords[] = {
    {"ABRA", ABRA},
    {"ABS", ABS},
    {"ALGORITMO", ALGORITMO},
    {"ARQUIVO", ARQUIVO},
    {"ARREDONDA", ARREDONDA},
    {"ATE", ATE},
    {"ATE_QUE", ATE_QUE},
    {"BYTE", BYTE},
    {"DE", DE},
    {"DECLARE", DECLARE},
    {"E", E},
    {"ENQUANTO", ENQUANTO},
    {"ENTAO", ENTAO},
    {"ESCREVA", ESCREVA},
    {"ESCRITA", ESCRITA},
    {"EXP", EXP},
    {"FECHE", FECHE},
    {"FIM_ALGORITMO", FIM_ALGORITMO},
    {"FIM_DECLARE", FIM_DECLARE},
    {"FIM_ENQUANTO", FIM_ENQUANTO},
    {"FIM_FUNCAO", FIM_FUNCAO},
    {"FIM_PARA", FIM_PARA},
    {"FIM_REPITA", FIM_REPITA},
    {"FIM_SE", FIM_SE},
    {"FIM_SUBROTINA", FIM_SUBROTINA},
    {"FUNCAO", FUNCAO},
    {"INTEIRO", INTEIRO},
    {"INTERROMPA", INTERROMPA},
    {"ITEM", ITEM},
    {"LEIA", LEIA},
    {"LEITURA", LEITURA},
    {"LETRA", LETRA},
    {"LITERAL", LITERAL},
    {"LN", LN},
    {"LOG", LOG},
    {"LOGICO", LOGICO},
    {"NAO", NAO},
    {"NUMERICO", NUMERICO},
    {"OU", OU},
    {"PARA", PARA},
    {"PASSO", PASSO},
    {"QUOCIENTE", QUOCIENTE},
    {"REAL", NUMERICO},
    {"REPITA", REPITA},
    {"RESTO", RESTO},
    {"SE", SE},
    {"SENAO", SENAO},
    {"SENAO_SE", SENAO_SE},
    {"SINAL", SINAL},
    {"SUB_ROTINA", SUB_ROTINA},
    {"TRUNCA", TRUNCA},
    {"UBYTE", UBYTE},
    {"UWORD", UWORD},
    {"WORD", WORD},
    {"XOR", XOR},
};
static_assert(sizeof kAllKeywords / sizeof kAllKeywords[0] == 55);
static_assert(KeywordsSorted(kAllKeywords));
static_assert(KeywordsShort(kAllKeywords));

// The list without the given words, in the same order.
template <std::size_t N, std::size_t K>
constexpr auto KeywordsWithout(const KeywordEntry (&all)[N], const std::string_view (&dropped)[K]) {
  std::array<KeywordEntry, N - K> out{};
  std::size_t n = 0;
  for (const KeywordEntry& e : all) {
    bool drop = false;
    for (std::string_view d : dropped) drop = drop || d == e.Word;
    if (!drop) out[n++] = e;
  }
  if (n != N - K) throw "a dropped word is not in the list";
  return out;
}
