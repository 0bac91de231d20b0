#!/usr/bin/env bash
# The generated nano syntax under Debian's nano in a tmux terminal: nano reads it without an
# error and colours a file by it. The screen's colours are read back character by character:
# every piece of one kind has one colour, no two kinds share one, a name has none, and a word
# inside a text or a comment (one over two lines too) takes the text's or comment's colour.
# Usage: nano_test.sh BUILD_DIR
set -u
build=$1
for tool in nano tmux; do
  command -v $tool >/dev/null || { echo "$tool is missing (bash tools/setup installs it)"; exit 1; }
done
rc=$(cd "$build/editors/nano" && pwd)/alg.nanorc
[ -s "$rc" ] || { echo "no $rc"; exit 1; }
work=$(mktemp -d)
sock=alg-nano-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
printf 'include "%s"\n' "$rc" > "$work/nanorc"
cat > "$work/cores.alg" <<'ALG'
ESCREVA "SE texto" { LEIA nota }
LOG <- 12.5 + resto
se x e nao y entao
DECLARE A NUMERICO
{ de duas
LEIA linhas } FIM_SE
ALG

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 12 -c "$work" \
  "TERM=xterm-256color LC_ALL=C.UTF-8 nano --rcfile='$work/nanorc' cores.alg; sleep 600"
screen() { tmux -L "$sock" capture-pane -p -e -t 0; }
shown=0
for i in $(seq 1 200); do
  if tmux -L "$sock" capture-pane -p -t 0 | grep -q '^LEIA linhas } FIM_SE'; then shown=1; break; fi
  sleep 0.05
done
if [ "$shown" = 0 ]; then
  echo "nano did not show the file (an error in the syntax?):"
  tmux -L "$sock" capture-pane -p -t 0
  exit 1
fi
screen > "$work/screen"

# The colour of every character of the screen, read in order (the capture sets an attribute
# where it changes, also across line ends): line_text[ROW] and colour["ROW,COLUMN"] (ROW 1 is
# the title bar, 2 the file's first line).
declare -a line_text
declare -A colour
bold=0 fg=- row=0
while IFS= read -r raw; do
  row=$((row + 1)) text="" col=0
  while [ -n "$raw" ]; do
    if [[ $raw == $'\e['* ]]; then
      code=${raw#$'\e['}
      code=${code%%m*}
      raw=${raw#*m}
      IFS=';' read -ra parts <<<"${code:-0}"
      for part in "${parts[@]}"; do
        case $part in
          0) bold=0 fg=- ;;
          1) bold=1 ;;
          22) bold=0 ;;
          3[0-7]|9[0-7]) fg=$part ;;
          39) fg=- ;;
        esac
      done
      continue
    fi
    text+=${raw:0:1}
    raw=${raw:1}
    colour["$row,$col"]="$bold/$fg"
    col=$((col + 1))
  done
  line_text[$row]=$text
done < "$work/screen"

fail=0
declare -A colour_of  # kind -> colour
declare -A kind_of    # colour -> kind
# screen line, text, which of its occurrences, kind
while read -r row piece nth kind; do
  text=${line_text[$row]}
  at=-1
  for ((k = 0; k < nth; k++)); do
    pos=$(awk -v s="${text:at+1}" -v t="$piece" 'BEGIN { print index(s, t) }')
    [ "$pos" = 0 ] && { at=-2; break; }
    at=$((at + pos))
  done
  if [ "$at" -lt 0 ]; then echo "bad case: no $piece on screen line $row: $text"; fail=1; continue; fi
  got=${colour["$row,$at"]}
  for ((p = at; p < at + ${#piece}; p++)); do
    [ "${colour["$row,$p"]}" = "$got" ] || { echo "$piece (line $row) is not of one colour"; fail=1; }
  done
  if [ "$kind" = name ]; then
    [ "$got" = "0/-" ] || { echo "the name $piece (line $row) has a colour: $got"; fail=1; }
    continue
  fi
  [ "$got" = "0/-" ] && { echo "$piece (line $row, $kind) has no colour"; fail=1; continue; }
  if [ -z "${colour_of[$kind]:-}" ]; then
    if [ -n "${kind_of[$got]:-}" ]; then
      echo "$piece (line $row, $kind) has the colour of the kind ${kind_of[$got]}"; fail=1
    fi
    colour_of[$kind]=$got kind_of[$got]=$kind
  elif [ "${colour_of[$kind]}" != "$got" ]; then
    echo "$piece (line $row, $kind): $got, but another piece of its kind: ${colour_of[$kind]}"; fail=1
  fi
done <<'CASES'
2 ESCREVA 1 command
2 "SE 1 text
2 texto" 1 text
2 { 1 comment
2 LEIA 1 comment
2 nota 1 comment
3 LOG 1 unused
3 resto 1 unused
3 <- 1 symbol
3 + 1 symbol
3 12.5 1 number
4 se 1 command
4 x 1 name
4 e 2 operator-word
4 nao 1 operator-word
4 entao 1 word
5 DECLARE 1 word
5 A 2 name
5 NUMERICO 1 type
6 duas 1 comment
7 LEIA 1 comment
7 } 1 comment
7 FIM_SE 1 command
CASES
[ "$fail" = 0 ] && echo "nano colours $(printf '%s\n' "${!colour_of[@]}" | wc -l) kinds apart, as expected"
exit $fail
