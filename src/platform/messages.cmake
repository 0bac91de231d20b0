# Writes the programs' list of messages from the message table:
#   cmake -DIN=data/mensagens.tsv -DOUT=message_rows.h -P messages.cmake
# Each row but the run-time errors becomes X(Name, "codigo", "texto"_cp850) of ALG_MESSAGES,
# Name being the code in PascalCase (tipos_incompativeis: TiposIncompativeis); each run-time
# error becomes X(number) of ALG_RUNTIME_ERRORS. The texts stay UTF-8 here: _cp850
# (src/platform/cp850.h) converts them when the programs are compiled. The lines are cut
# with string commands only, never lists, so that a ; or a bracket in a cell is kept as it is.
cmake_minimum_required(VERSION 3.25)
file(READ "${IN}" table)
set(header "tipo\tcodigo\ttexto\tsignificado\tdica\tacao\n")
string(LENGTH "${header}" at)
string(SUBSTRING "${table}" 0 ${at} first)
if(NOT first STREQUAL header)
  message(FATAL_ERROR "${IN}: the first line is not the header `tipo codigo texto significado dica acao`")
endif()

set(messages "")
set(runtime "")
set(line_number 1)
string(LENGTH "${table}" size)
while(at LESS size)
  math(EXPR line_number "${line_number} + 1")
  string(SUBSTRING "${table}" ${at} -1 rest)
  string(FIND "${rest}" "\n" end)
  if(end LESS 0)
    message(FATAL_ERROR "${IN} line ${line_number}: the last line has no line end")
  endif()
  string(SUBSTRING "${rest}" 0 ${end} line)
  math(EXPR at "${at} + ${end} + 1")
  string(REGEX MATCHALL "\t" tabs "${line}")
  list(LENGTH tabs tab_count)
  if(NOT tab_count EQUAL 5 OR NOT line MATCHES "^([^\t]*)\t([^\t]*)\t([^\t]*)\t")
    message(FATAL_ERROR "${IN} line ${line_number}: 6 cells separated by tabs expected")
  endif()
  set(tipo "${CMAKE_MATCH_1}")
  set(codigo "${CMAKE_MATCH_2}")
  set(texto "${CMAKE_MATCH_3}")
  if(tipo STREQUAL "execucao")
    # Written from the number by FatalRuntime; the number is also the exit status.
    if(NOT codigo MATCHES "^[0-9]+$" OR NOT texto STREQUAL "Runtime error ${codigo} at 0x00000000")
      message(FATAL_ERROR "${IN} line ${line_number}: a run-time error's code is its number and its text "
                          "`Runtime error N at 0x00000000`")
    endif()
    string(APPEND runtime " \\\n  X(${codigo})")
    continue()
  endif()
  if(NOT tipo MATCHES "^(sintaxe|leitura|lexlib|interno)$")
    message(FATAL_ERROR "${IN} line ${line_number}: unknown tipo `${tipo}`")
  endif()
  if(NOT codigo MATCHES "^[a-z][a-z0-9]*(_[a-z0-9]+)*$")
    message(FATAL_ERROR "${IN} line ${line_number}: the code `${codigo}` is not snake_case ASCII")
  endif()
  if(texto STREQUAL "")
    message(FATAL_ERROR "${IN} line ${line_number}: the text is empty")
  endif()
  set(name "")
  string(REPLACE "_" ";" words "${codigo}")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 head)
    string(SUBSTRING "${word}" 1 -1 tail)
    string(TOUPPER "${head}" head)
    string(APPEND name "${head}${tail}")
  endforeach()
  string(REPLACE "\\" "\\\\" texto "${texto}")
  string(REPLACE "\"" "\\\"" texto "${texto}")
  string(APPEND messages " \\\n  X(${name}, \"${codigo}\", \"${texto}\"_cp850)")
endwhile()

set(out "// Made from data/mensagens.tsv by src/platform/messages.cmake at build time; never edited.
#pragma once

// X(Name, code, text): the messages the programs write by their text, in the table's order.
#define ALG_MESSAGES(X)${messages}

// X(number): the run-time errors, written from their number.
#define ALG_RUNTIME_ERRORS(X)${runtime}
")
# An unchanged list is left untouched, so that nothing that includes it is compiled again.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL out)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${out}")
