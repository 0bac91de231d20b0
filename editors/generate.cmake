# Writes the editors' files from the language's description, at build time:
#
#   cmake -DJSON=BUILD/generated/language.json -DOUT=BUILD/editors -P editors/generate.cmake
#
# OUT/alg.tmLanguage.json and OUT/alg-reduzido.tmLanguage.json (the TextMate grammars of the two
# dialects, for VS Code), OUT/vim/syntax/alg.vim (both dialects; a buffer with b:alg_reduzido,
# or g:alg_reduzido, set takes the reduced one) and OUT/nano/alg.nanorc (the full dialect).
# Every word and symbol comes from the description; what is written here is only the lexical
# shape of the language: names, numbers, texts between double quotes (a doubled quote stands
# for one) and comments between { or (* and } or *) (either end closes either; they may span
# lines and do not nest).
cmake_minimum_required(VERSION 3.25)
if(NOT JSON OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DJSON=language.json -DOUT=DIR -P generate.cmake")
endif()
file(READ "${JSON}" json)

# ---- the description's lists

# The strings of a list of the description (KEY and the keys below it), as a CMake list.
function(json_strings out)
  string(JSON n LENGTH "${json}" ${ARGN})
  set(items)
  if(n GREATER 0)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      string(JSON item GET "${json}" ${ARGN} ${i})
      list(APPEND items "${item}")
    endforeach()
  endif()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

json_strings(reserved reservedWords)
json_strings(unused unusedWords)
json_strings(full_only liteUnusedWords)
json_strings(types typeWords)
json_strings(lite_free liteFreeWords)

# The commands' words and the words that close their blocks.
set(control)
string(JSON command_count LENGTH "${json}" commands)
math(EXPR last "${command_count} - 1")
foreach(i RANGE ${last})
  string(JSON word GET "${json}" commands ${i} word)
  if(word)
    list(APPEND control "${word}")
  endif()
  json_strings(closers commands ${i} closers)
  list(APPEND control ${closers})
endforeach()

# The symbols are kept in the lists below as the hexadecimal codes of their characters: a
# CMake list would take ";" as a separator and "[" ... "]" as a group.
function(hex_decode out hex)
  set(text "")
  string(LENGTH "${hex}" n)
  set(i 0)
  while(i LESS n)
    string(SUBSTRING "${hex}" ${i} 2 byte)
    math(EXPR code "0x${byte}")
    string(ASCII ${code} c)
    string(APPEND text "${c}")
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The operators: those spelt as words, and those spelt with symbols (kept apart by length, the
# longer first, so that "<>" is not read as "<" and ">").
set(operator_words)
set(operator_symbols_2)
set(operator_symbols_1)
string(JSON operator_count LENGTH "${json}" operators)
math(EXPR last "${operator_count} - 1")
foreach(i RANGE ${last})
  string(JSON spelling GET "${json}" operators ${i} spelling)
  if(spelling MATCHES "^[A-Z_]+$")
    list(APPEND operator_words "${spelling}")
  else()
    string(LENGTH "${spelling}" n)
    string(HEX "${spelling}" hex)
    list(APPEND operator_symbols_${n} ${hex})
  endif()
endforeach()

# The other symbols: the assignment and the punctuation (every spelling of the scanner's).
set(assign_symbols_2)
set(assign_symbols_1)
set(punctuation_symbols_2)
set(punctuation_symbols_1)
string(JSON symbol_count LENGTH "${json}" symbols)
math(EXPR last "${symbol_count} - 1")
foreach(i RANGE ${last})
  string(JSON token GET "${json}" symbols ${i} token)
  string(JSON spelling_count LENGTH "${json}" symbols ${i} spellings)
  math(EXPR last_spelling "${spelling_count} - 1")
  foreach(j RANGE ${last_spelling})
    string(JSON spelling GET "${json}" symbols ${i} spellings ${j})
    string(HEX "${spelling}" hex)
    string(LENGTH "${spelling}" n)
    if(n GREATER 2 OR spelling MATCHES "#")
      # '#' delimits the vim patterns below.
      message(FATAL_ERROR "generate.cmake: the symbol '${spelling}' needs a new case here")
    endif()
    if(hex IN_LIST operator_symbols_1 OR hex IN_LIST operator_symbols_2)
      continue()
    elseif(token STREQUAL "ASSIGN")
      list(APPEND assign_symbols_${n} ${hex})
    else()
      list(APPEND punctuation_symbols_${n} ${hex})
    endif()
  endforeach()
endforeach()
foreach(n 1 2)
  foreach(kind operator assign punctuation)
    list(REMOVE_DUPLICATES ${kind}_symbols_${n})
  endforeach()
endforeach()

list(REMOVE_DUPLICATES control)
list(REMOVE_DUPLICATES operator_words)

# The reserved words that are none of the above: the program's frame, the declaration's and
# the commands' inner words (ENTAO, DE, ...).
set(other)
foreach(w IN LISTS reserved)
  if(NOT w IN_LIST control AND NOT w IN_LIST operator_words AND NOT w IN_LIST types AND NOT w IN_LIST unused)
    list(APPEND other "${w}")
  endif()
endforeach()

# The reduced dialect: its free words are names, and the words it reserves for no command of its
# own are unused there.
foreach(class control other types operator_words unused)
  set(lite_${class} ${${class}})
  list(REMOVE_ITEM lite_${class} ${lite_free} ${full_only})
endforeach()
list(APPEND lite_unused ${full_only})
list(SORT lite_unused)

foreach(class control other types operator_words unused lite_control lite_other lite_types
              lite_operator_words lite_unused)
  if(NOT ${class})
    message(FATAL_ERROR "generate.cmake: the description gives no words for ${class}")
  endif()
endforeach()

# ---- regular expressions

# TEXT with the characters that are special in a regular expression (Oniguruma's and POSIX
# extended ones alike) escaped by a backslash.
function(regex_escape out text)
  set(r "")
  string(LENGTH "${text}" n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${text}" ${i} 1 c)
    string(FIND "\\^$.|?*+()[]{}" "${c}" at)
    if(at GREATER -1)
      string(APPEND r "\\")
    endif()
    string(APPEND r "${c}")
  endforeach()
  set(${out} "${r}" PARENT_SCOPE)
endfunction()

# The alternatives of the list ITEMS, escaped, joined by "|".
function(regex_alternatives out)
  list(JOIN ARGN "|" joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# The same of symbols (ITEMS in hexadecimal).
function(regex_symbol_alternatives out)
  set(joined "")
  foreach(hex IN LISTS ARGN)
    hex_decode(text ${hex})
    regex_escape(e "${text}")
    if(NOT joined STREQUAL "")
      string(APPEND joined "|")
    endif()
    string(APPEND joined "${e}")
  endforeach()
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# A string as a JSON string (quotes included).
function(json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# ---- TextMate grammars

set(name_char "A-Za-z0-9_")

# One grammar: its file, its scope, its title and the names of its word classes' lists.
function(write_textmate path scope title control_list other_list types_list operator_words_list unused_list)
  set(rules "")
  # (the body is passed by its variable's name: a macro's arguments are read again, which would
  # undo the escapes)
  macro(add_rule key body_variable)
    if(rules)
      string(APPEND rules ",\n")
    endif()
    string(APPEND rules "    \"${key}\": ${${body_variable}}")
  endmacro()
  macro(add_words key scope_name list_name)
    regex_alternatives(alt ${${list_name}})
    json_string(m "(?i)(?<![${name_char}])(?:${alt})(?![${name_char}])")
    set(body "{ \"name\": \"${scope_name}.alg\", \"match\": ${m} }")
    add_rule(${key} body)
  endmacro()
  add_words(comandos keyword.control ${control_list})
  add_words(palavras keyword.other ${other_list})
  add_words(tipos storage.type ${types_list})
  add_words(operadores_palavras keyword.operator.word ${operator_words_list})
  add_words(reservadas_sem_uso invalid.illegal.reserved ${unused_list})
  set(symbol_includes "")
  foreach(n 2 1)
    foreach(kind assign operator punctuation)
      if(kind STREQUAL "assign")
        set(scope_name keyword.operator.assignment)
      elseif(kind STREQUAL "operator")
        set(scope_name keyword.operator)
      else()
        set(scope_name punctuation.other)
      endif()
      regex_symbol_alternatives(alt ${${kind}_symbols_${n}})
      if(NOT alt STREQUAL "")
        json_string(m "${alt}")
        set(body "{ \"name\": \"${scope_name}.alg\", \"match\": ${m} }")
        add_rule(simbolos_${kind}_${n} body)
        string(APPEND symbol_includes ", { \"include\": \"#simbolos_${kind}_${n}\" }")
      endif()
    endforeach()
  endforeach()
  file(WRITE "${path}" "{
  \"$comment\": \"Generated from language.json by editors/generate.cmake; do not edit.\",
  \"name\": \"${title}\",
  \"scopeName\": \"${scope}\",
  \"fileTypes\": [\"alg\"],
  \"patterns\": [
    { \"include\": \"#comentario\" }, { \"include\": \"#texto\" }, { \"include\": \"#numero\" },
    { \"include\": \"#comandos\" }, { \"include\": \"#palavras\" }, { \"include\": \"#tipos\" },
    { \"include\": \"#operadores_palavras\" }, { \"include\": \"#reservadas_sem_uso\" },
    { \"include\": \"#nome\" }${symbol_includes}
  ],
  \"repository\": {
    \"comentario\": {
      \"name\": \"comment.block.alg\",
      \"begin\": \"\\\\{|\\\\(\\\\*\", \"end\": \"\\\\}|\\\\*\\\\)\",
      \"beginCaptures\": { \"0\": { \"name\": \"punctuation.definition.comment.begin.alg\" } },
      \"endCaptures\": { \"0\": { \"name\": \"punctuation.definition.comment.end.alg\" } }
    },
    \"texto\": {
      \"name\": \"string.quoted.double.alg\",
      \"begin\": \"\\\"\", \"end\": \"\\\"(?!\\\")\",
      \"beginCaptures\": { \"0\": { \"name\": \"punctuation.definition.string.begin.alg\" } },
      \"endCaptures\": { \"0\": { \"name\": \"punctuation.definition.string.end.alg\" } },
      \"patterns\": [
        { \"name\": \"constant.character.escape.alg\", \"match\": \"\\\"\\\"|\\\\\\\\(?:[\\\\\\\\bnr]|x[0-9A-Fa-f]{0,2})\" }
      ]
    },
    \"numero\": { \"name\": \"constant.numeric.alg\", \"match\": \"(?<![${name_char}])[0-9]+(?:\\\\.[0-9]+)?\" },
    \"nome\": { \"name\": \"variable.other.alg\", \"match\": \"[A-Za-z_][${name_char}]*\" },
${rules}
  }
}
")
endfunction()

file(MAKE_DIRECTORY "${OUT}/vim/syntax" "${OUT}/nano")
write_textmate("${OUT}/alg.tmLanguage.json" source.alg "ALG" control other types operator_words unused)
write_textmate("${OUT}/alg-reduzido.tmLanguage.json" source.alg-reduzido "ALG (reduzido)"
               lite_control lite_other lite_types lite_operator_words lite_unused)

# ---- vim

# The symbols (in hexadecimal) as one very-nomagic alternation (\V: only the backslash is
# special, and ^ and $ where they could anchor), in the order given: the longer first.
function(vim_alternatives out)
  set(joined "")
  foreach(hex IN LISTS ARGN)
    hex_decode(text ${hex})
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "^" "\\^" text "${text}")
    string(REPLACE "$" "\\$" text "${text}")
    if(NOT joined STREQUAL "")
      string(APPEND joined "\\|")
    endif()
    string(APPEND joined "${text}")
  endforeach()
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

function(vim_keywords out group)
  list(JOIN ARGN " " words)
  set(${out} "syn keyword ${group} ${words}" PARENT_SCOPE)
endfunction()

foreach(prefix "" lite_)
  vim_keywords(${prefix}vim_control algComando ${${prefix}control})
  vim_keywords(${prefix}vim_other algPalavra ${${prefix}other})
  vim_keywords(${prefix}vim_types algTipo ${${prefix}types})
  vim_keywords(${prefix}vim_operator_words algOperadorPalavra ${${prefix}operator_words})
  vim_keywords(${prefix}vim_unused algReservadaSemUso ${${prefix}unused})
endforeach()
vim_alternatives(vim_operators ${operator_symbols_2} ${operator_symbols_1})
vim_alternatives(vim_assign ${assign_symbols_2} ${assign_symbols_1})
vim_alternatives(vim_punctuation ${punctuation_symbols_2} ${punctuation_symbols_1})

file(WRITE "${OUT}/vim/syntax/alg.vim" "\" Vim syntax file of the algorithms of algexec (.alg).
\" Generated from language.json by editors/generate.cmake; do not edit.
\" The reduced dialect (algexec-lite): let b:alg_reduzido = 1 (or g:alg_reduzido = 1).
if exists('b:current_syntax')
  finish
endif

syn case ignore
syn iskeyword a-z,A-Z,48-57,_

if get(b:, 'alg_reduzido', get(g:, 'alg_reduzido', 0))
  ${lite_vim_control}
  ${lite_vim_other}
  ${lite_vim_types}
  ${lite_vim_operator_words}
  ${lite_vim_unused}
else
  ${vim_control}
  ${vim_other}
  ${vim_types}
  ${vim_operator_words}
  ${vim_unused}
endif

\" Symbols: of two matches at one place the one defined last wins, so the assignment comes
\" after the operators (\"<-\" is not \"<\").
syn match algPontuacao #\\V${vim_punctuation}#
syn match algOperador #\\V${vim_operators}#
syn match algAtribuicao #\\V${vim_assign}#
syn match algNumero #\\<\\d\\+\\%(\\.\\d\\+\\)\\=#
syn match algEscape #\"\"\\|\\\\[\\\\bnr]\\|\\\\x\\x\\{0,2}# contained
syn region algTexto start=#\"# skip=#\"\"# end=#\"# contains=algEscape
syn region algComentario start=#{\\|(\\*# end=#}\\|\\*)#
\" Comments and texts may span lines, and the algorithms are short: always from the start.
syn sync fromstart

hi def link algComando Statement
hi def link algPalavra Keyword
hi def link algTipo Type
hi def link algOperadorPalavra Operator
hi def link algReservadaSemUso Error
hi def link algOperador Operator
hi def link algAtribuicao Operator
hi def link algPontuacao Delimiter
hi def link algNumero Number
hi def link algTexto String
hi def link algEscape SpecialChar
hi def link algComentario Comment

let b:current_syntax = 'alg'
")

# ---- nano (the full dialect: nano tells the dialects by nothing but the file's name)

list(JOIN control "|" nano_control)
list(JOIN other "|" nano_other)
list(JOIN types "|" nano_types)
list(JOIN operator_words "|" nano_operator_words)
list(JOIN unused "|" nano_unused)
regex_symbol_alternatives(nano_symbols ${assign_symbols_2} ${operator_symbols_2} ${operator_symbols_1})
file(WRITE "${OUT}/nano/alg.nanorc" "## nano syntax of the algorithms of algexec (.alg), the full dialect.
## Generated from language.json by editors/generate.cmake; do not edit.
syntax alg \"\\.alg$\"
comment \"{|}\"
icolor brightred \"\\<(${nano_unused})\\>\"
icolor brightyellow \"\\<(${nano_control})\\>\"
icolor yellow \"\\<(${nano_other})\\>\"
icolor brightgreen \"\\<(${nano_types})\\>\"
icolor brightmagenta \"\\<(${nano_operator_words})\\>\"
color magenta \"${nano_symbols}\"
color cyan \"\\<[0-9]+(\\.[0-9]+)?\\>\"
color green start=\"\\\"\" end=\"\\\"\"
color blue start=\"\\{|\\(\\*\" end=\"\\}|\\*\\)\"
")
