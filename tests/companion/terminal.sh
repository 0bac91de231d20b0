#!/usr/bin/env bash
# `alg` on a terminal, driven through tmux as a person would use it: accented output and
# typed accents, prompts on the screen before they are answered, no line shown twice, file
# name completion, history across runs, Ctrl-C. Usage: terminal.sh ALG
set -u
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
alg=$(readlink -f "$1")
work=$(mktemp -d)
sock=alg-test-$$
export LC_ALL=C.UTF-8
tm() { tmux -u -L "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*"; echo "--- screen:"; screen; echo "---"; fails=$((fails + 1)); }
screen() { tm capture-pane -p -t t 2>/dev/null; }
# wait_for TEXT: until the screen shows TEXT (5 s at most)
wait_for() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
# wait_line N TEXT: until line N of the screen is exactly TEXT (5 s at most)
wait_line() {
  for _ in $(seq 100); do
    [ "$(screen | sed -n "$1p")" = "$2" ] && return 0
    sleep 0.05
  done
  return 1
}
runs=0
start() {  # start ARGS...: alg in a fresh tmux server (one per run: no race with the last one's end)
  tm kill-server 2>/dev/null
  runs=$((runs + 1))
  sock=alg-test-$$-$runs
  tm new-session -d -s t -x 120 -y 40 \
    "cd '$work' && XDG_STATE_HOME='$work/state' TMPDIR='$work/tmp' '$alg' $*; echo STATUS=\$?; sleep 60"
}
mkdir -p "$work/tmp"
printf 'ALGORITMO T\nDECLARE\nX NUMERICO\nN LITERAL[20]\nFIM_DECLARE\nESCREVA "Olá, você"\nLEIA X\nLEIA N\nESCREVA "nome: ", N, " dobro: ", X * 2\nFIM_ALGORITMO.\n' > "$work/ola.alg"

# Accents both ways, prompts visible at once, the cursor on the "?".
start ola.alg
wait_for "Olá, você" || fail "accented output not shown"
wait_line 5 "?" || fail "the number prompt is not on the screen before the answer"
sleep 0.1
[ "$(tm display -p -t t '#{cursor_x},#{cursor_y}')" = "0,4" ] || fail "the cursor is not on the prompt's ?"
[ "$(screen | sed -n 1p)" = "Arquivo a ser aberto: ola.alg" ] || fail "the given file name is not shown after the prompt"
tm send-keys -t t 4 Enter
wait_line 6 "?" || fail "the text prompt is not on the screen before the answer"
sleep 0.1
tm send-keys -t t "João" Enter
wait_for "STATUS=0" || fail "the run did not end with status 0"
screen | grep -qxF "nome: João dobro: 8" || fail "typed accents did not reach the program"
[ "$(screen | grep -cxF 'João')" = 1 ] || fail "the typed line is not shown exactly once"
[ "$(screen | grep -cxF '4')" = 1 ] || fail "the typed number is not shown exactly once"
grep -qa $'Jo\xC6o' "$work/PROG.DMP" || fail "PROG.DMP lacks the code page 850 name"

# Completion of a file name at the file prompt, without a blank after it.
start
wait_for "Arquivo a ser aberto: ?" || fail "file prompt not shown"
tm send-keys -t t "ol" Tab
wait_for "Arquivo a ser aberto: ola.alg" || fail "the file name was not completed"
tm send-keys -t t Enter
wait_for "Olá, você" || fail "the completed name was not opened"
wait_line 5 "?" && sleep 0.1
tm send-keys -t t 1 Enter
wait_line 6 "?" && sleep 0.1
tm send-keys -t t "Zé" Enter
wait_for "STATUS=0" || fail "completed run did not end with status 0"
screen | grep -qxF "nome: Zé dobro: 2" || fail "second run: wrong result"

# History across runs, the file names apart from the answers: at the file prompt the arrow
# brings back the last file name (not the answer typed after it); Ctrl-R finds one; at a LEIA
# the arrow brings back the answers (3 of this run, then Zé of the last one).
[ -s "$work/state/alg/historico" ] || fail "no history file in the state folder"
[ -s "$work/state/alg/historico-arquivos" ] || fail "no file-name history in the state folder"
start
wait_for "Arquivo a ser aberto: ?" || fail "file prompt not shown (history)"
tm send-keys -t t Up
wait_for "Arquivo a ser aberto: ola.alg" || fail "Up did not bring back the last file name"
screen | grep -qF "Zé" && fail "an answer to LEIA came back at the file prompt"
tm send-keys -t t Down C-u C-r "ola"
wait_for "ola.alg" || fail "Ctrl-R did not find the file name"
tm send-keys -t t Enter
wait_for "Olá, você" || fail "the name found in the history was not opened"
wait_line 5 "?" && sleep 0.1
tm send-keys -t t 3 Enter
wait_line 6 "?" && sleep 0.1
tm send-keys -t t Up Up
wait_line 6 "Zé" || fail "Up at a LEIA did not bring back the earlier answers"
tm send-keys -t t C-u

# Ctrl-C stops the program as it would without alg.
wait_line 5 "?" && sleep 0.1
tm send-keys -t t C-c
wait_for "STATUS=130" || fail "Ctrl-C did not end the run with status 130"

# Control characters quoted with Ctrl-V reach the program as bytes: never a signal, an erase
# or a suspension on the interpreter's terminal. Bytes that are not UTF-8 become "?" with the
# warning, as on pipes.
printf 'ALGORITMO T\nDECLARE\nN, M LITERAL[40]\nFIM_DECLARE\nLEIA N\nESCREVA "[", N, "]"\nLEIA M\nESCREVA "(", M, ")"\nFIM_ALGORITMO.\n' > "$work/ctl.alg"
rm -f "$work/PROG.DMP"
start ctl.alg
wait_line 4 "?" || fail "control characters: no prompt"
sleep 0.1
# One key at a time, as typed: the quoting takes the key after Ctrl-V.
for key in a C-v C-c b C-v 'C-\' c C-v C-z d C-v C-u e C-v C-w f C-v BSpace g Enter; do
  tm send-keys -t t "$key"
  sleep 0.1
done
wait_line 6 "?" || fail "control characters: the second prompt did not come"
sleep 0.1
tm send-keys -t t -H 4f ff 4b 0d
wait_for "STATUS=" || fail "control characters: the run did not end"
screen | grep -qxF "STATUS=0" || fail "control characters: the run did not end with status 0"
grep -qa $'Valor: a\x03b\x1cc\x1ad\x15e\x17f\x7fg\r' "$work/PROG.DMP" || fail "control characters: the program did not get them as bytes"
grep -qa $'Valor: O?K\r' "$work/PROG.DMP" || fail "invalid UTF-8: not made \"?\""
screen | grep -qF 'virou "?"' || fail "invalid UTF-8: no warning"

# An explanation with accents, after the interpreter's own line.
printf 'ALGORITMO T\nDECLARE\nX NUMERICO\nFIM_DECLARE\nSE X + 1 > 5 ENTAO\nFIM_SE\nFIM_ALGORITMO.\n' > "$work/r.alg"
start r.alg
wait_for "STATUS=1" || fail "rejected run did not end with status 1"
screen | grep -qF "Erro na linha 5: Tipos incompatíveis em, ou antes de \`ENTAO'." || fail "message accents wrong"
screen | grep -qF "  5 | SE X + 1 > 5 ENTAO" || fail "the source line is not quoted"

# Completion of a name with a blank: the whole line is the name, and the completed name opens.
printf 'ALGORITMO T\nESCREVA "com espaço"\nFIM_ALGORITMO.\n' > "$work/meu programa.alg"
start
wait_for "Arquivo a ser aberto: ?" || fail "file prompt not shown (blank)"
tm send-keys -t t "meu p" Tab
wait_for "programa.alg" || fail "a name with a blank was not completed"
tm send-keys -t t Enter
wait_for "com espaço" || fail "the completed name with a blank was not opened"
wait_for "STATUS=0" || fail "the run of the name with a blank did not end with status 0"

# Ctrl-D at the file prompt is explained as such.
start
wait_for "Arquivo a ser aberto: ?" || fail "file prompt not shown (Ctrl-D)"
sleep 0.3
tm send-keys -t t C-d
wait_for "STATUS=" || fail "Ctrl-D at the file prompt did not end the run"
screen | grep -qF "a entrada acabou no pedido do nome do arquivo" || fail "Ctrl+D at the file prompt is not explained"

# The cause of a rejected source, from the channel: the block left open, at its line.
printf 'ALGORITMO T\nDECLARE\nX NUMERICO\nFIM_DECLARE\nSE X > 1 ENTAO\n  ESCREVA X\nFIM_ALGORITMO.\n' > "$work/aberto.alg"
start aberto.alg
wait_for "STATUS=1" || fail "the source with an open block did not end with status 1"
screen | grep -qxF "alg: linha 5: o SE aberto aqui não foi fechado: falta o FIM_SE dele." || fail "the open block is not named"
screen | grep -qxF "    | ^" || fail "no caret under the SE"

# A refused answer gets its rule: a decimal comma, two numbers on a line, a logical answer
# that is not S or N (read again without a prompt).
printf 'ALGORITMO T\nDECLARE\nX NUMERICO\nOK LOGICO\nFIM_DECLARE\nLEIA X\nLEIA OK\nESCREVA X, " ", OK\nFIM_ALGORITMO.\n' > "$work/resp.alg"
start resp.alg
wait_line 4 "?" && sleep 0.2
tm send-keys -t t "6,5" Enter
wait_for "use ponto, 6.5; um número por linha" || fail "no advice after a decimal comma"
sleep 0.2
tm send-keys -t t "6 8" Enter
wait_for "um número por linha (tecle Enter" || fail "no advice after two numbers on a line"
sleep 0.2
tm send-keys -t t "6.5" Enter
wait_for "(S,N)?" && sleep 0.2
tm send-keys -t t "1" Enter
wait_for "responda S (sim) ou N (não)" || fail "no advice after a logical answer that was not taken"
sleep 0.2
tm send-keys -t t "s" Enter
wait_for "STATUS=0" || fail "the run with refused answers did not end with status 0"
screen | grep -qxF "6.5 TRUE" || fail "the accepted answers did not reach the program"

[ "$fails" = 0 ] && echo "all terminal cases passed"
exit $((fails > 0))
