#!/usr/bin/env bash
# The dialogue in a real terminal: tmux runs the program, the test types the file name and the
# answers as a person would, and checks the screen: at each prompt the cursor stands on its "?",
# the typed text takes its place, and the phase lines and the program's output follow in order.
# Usage: tmux_dialogue.sh PROGRAM
set -u
prog=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux is missing (bash tools/setup installs it)"; exit 1; }
work=$(mktemp -d)
sock="algexec-dialogue-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cat > "$work/dialogo.alg" <<'ALG'
ALGORITMO DIALOGO
DECLARE
IDADE NUMERICO
CHUVA LOGICO
NOME LITERAL
FIM_DECLARE
ESCREVA "Quantos anos?"
LEIA IDADE
ESCREVA "Gosta de chuva?"
LEIA CHUVA
ESCREVA "Nome:"
LEIA NOME
ESCREVA IDADE, " ", CHUVA, " ", NOME
FIM_ALGORITMO.
ALG

fail=0
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 30 -c "$work" \
  "'$prog'; echo \"[status \$?]\"; sleep 600"
screen() { tmux -L "$sock" capture-pane -p -t 0 | sed -e 's/ *$//' -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
# Waits until the screen's last non-empty line is $1.
wait_last() {
  local i
  for i in $(seq 1 200); do
    [ "$(screen | grep -v '^$' | tail -1)" = "$1" ] && return 0
    sleep 0.05
  done
  echo "waited in vain for the line: $1"; screen; exit 1
}
# Checks that the cursor stands on the last line of the screen at column $1, on a "?" when $2 says so.
cursor_at() {
  local pos x y line
  pos=$(tmux -L "$sock" display -p -t 0 '#{cursor_x} #{cursor_y}')
  x=${pos% *} y=${pos#* }
  line=$(tmux -L "$sock" capture-pane -p -t 0 -S "$y" -E "$y")
  if [ "$x" != "$1" ]; then echo "cursor at column $x of \"$line\", expected $1"; fail=1; fi
  if [ "$2" = "?" ] && [ "${line:$x:1}" != "?" ]; then echo "cursor not on the \"?\" of \"$line\""; fail=1; fi
}
type_line() { tmux -L "$sock" send-keys -t 0 -l "$1"; tmux -L "$sock" send-keys -t 0 Enter; }

wait_last "Arquivo a ser aberto: ?";  cursor_at 22 "?"; type_line dialogo.alg
wait_last "?";                        cursor_at 0 "?";  type_line "1,5"
wait_last "?";                        cursor_at 0 "?";  type_line 42
wait_last "(S,N)?";                   cursor_at 5 "?";  type_line talvez
sleep 0.2
# a line that is no answer is read again without a prompt: the cursor waits on an empty line
[ "$(screen | tail -1)" = "(S,N)talvez" ] || { echo "a prompt or a message followed the rejected answer"; fail=1; }
cursor_at 0 "";                                          type_line s
wait_last "?";                        cursor_at 0 "?";  type_line Ana
wait_last "[status 0]"

expected='Arquivo a ser aberto: dialogo.alg
Lendo...
Executando...
Quantos anos?
1,5
Erro.
42
Gosta de chuva?
(S,N)talvez
s
Nome:
Ana
42 TRUE Ana
Fazendo dump
[status 0]'
[ "$(basename "$prog")" = algexec-lite ] && expected=${expected/Fazendo dump/Fazendo dump...
Pronto.}
got=$(screen)
if [ "$got" != "$expected" ]; then
  echo "the screen differs:"; diff <(echo "$expected") <(echo "$got"); fail=1
fi
[ -f "$work/PROG.DMP" ] || { echo "no PROG.DMP"; fail=1; }
exit $fail
