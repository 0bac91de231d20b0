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
