// The names of the token codes as the grammar writes them, for traces, table comments and
// conflict reports; made from the token list.
#pragma once
#include <string_view>

#include "lexer/tokens.h"

inline std::string_view TokenName(int code) {
  switch (code) {
#define ALG_TOKEN_NAME(name, value) \
  case name:                        \
    return #name;
    ALG_TOKENS(ALG_TOKEN_NAME, ALG_TOKEN_NAME)
#undef ALG_TOKEN_NAME
  }
  return "?";  // a code outside the list (338 is never produced)
}

// The code of the token the grammar writes as name; -1 for a name of no token.
constexpr int TokenCodeOf(std::string_view name) {
#define ALG_TOKEN_CODE(token, value) \
  if (name == #token) return token;
  ALG_TOKENS(ALG_TOKEN_CODE, ALG_TOKEN_CODE)
#undef ALG_TOKEN_CODE
  return -1;
}
