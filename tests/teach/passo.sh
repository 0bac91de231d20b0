#!/usr/bin/env bash
# `alg passo` as a learner uses it: on a terminal driven through tmux (the run's LEIA answered
# as usual, then the single keys that move through the recorded steps), and on pipes, where it
# prints the board of the steps; and the guide's screen of it (the block after
# "<!-- tela-passo -->", of the guide's somatorio.alg). Usage: passo.sh ALG GUIDE
set -u
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
alg=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
guide=$(readlink -f "$2")
work=$(mktemp -d)
export LC_ALL=C.UTF-8
sock=alg-passo-$$
tm() { tmux -u -L "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
fails=0
screen() { tm capture-pane -p -t t 2>/dev/null; }
fail() { echo "FAIL: $*"; echo "--- screen:"; screen; echo "---"; fails=$((fails + 1)); }
wait_for() {  # until the screen shows TEXT (5 s at most)
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
# key K... EXPECTED: sends the keys, then waits for the screen to show EXPECTED
key() {
  local want=${*: -1}
  tm send-keys -t t "${@:1:$#-1}"
  wait_for "$want" || fail "after the keys ${*:1:$#-1}: no \"$want\""
}
cp "$here/passo/soma.alg" "$work/"
mkdir -p "$work/tmp"

tm new-session -d -s t -x 100 -y 30 \
  "cd '$work' && TMPDIR='$work/tmp' '$alg' passo soma.alg; echo STATUS=\$?; sleep 60"
wait_for "Quantos?" || fail "the program's prompt is not shown"
tm send-keys -t t 3 Enter
wait_for "Passo 1 de 11 · linha 5" || fail "the first step is not shown after the run"
screen | grep -qE '^▶ +5  ESCREVA "Quantos\?"' || fail "the current line is not marked"
screen | grep -qE '^ +8  PARA I DE 1 ATE N' || fail "the lines around the current one are not shown"
screen | grep -qF 'N = 0   I = 0   S = 0' || fail "the variables before any assignment"
key Enter "Passo 2 de 11 · linha 6"
screen | grep -qF 'N = 3 * (era 0)' || fail "the changed variable is not marked with its value before"
key v "Passo 1 de 11 · linha 5"
key Left "Passo 1 de 11"
screen | grep -qF 'Este é o primeiro passo.' || fail "going back from the first step says nothing"
key 9 Enter "Passo 5 de 11 · linha 9"
screen | grep -qF 'S = 1 * (era 0)' || fail "the value after the jump to line 9"
key Enter "Passo 6 de 11 · linha 8 · teste: verdadeiro"
screen | grep -qF 'I = 2 * (era 1)' || fail "the counted loop's index at its second test"
key m "Marca na linha 8."
screen | grep -qE '^▶ +8● ' || fail "the stop mark is not shown on its line"
key c "Passo 8 de 11 · linha 8"
key c "Passo 10 de 11 · linha 8 · teste: falso"
key c "Nenhuma linha marcada é executada depois"
screen | grep -qF "Passo 11 de 11 · linha 11" || fail "c past the last mark does not stop at the end"
screen | grep -qxF '  Soma: 6' || fail "the output of the last step"
screen | grep -qxF '  3' || fail "the answer typed at LEIA is not in the output"
key i "Passo 1 de 11"
screen | grep -qF 'Soma: 6' && fail "the output of a later step is shown at the first"
key 9 9 Enter "A linha 99 não é executada depois deste passo."
key f "Passo 11 de 11"
key Right "Este é o último passo registrado."
key q "STATUS=0"
screen | grep -qF 'Passo 11' && fail "the step screen stays after q"

# On pipes: the board of the steps, one row per step that changes or tests something.
(cd "$work" && echo 3 | "$alg" passo soma.alg > out.txt 2> err.txt)
[ $? = 0 ] || fail "passo on pipes: exit status"
grep -qE '^Linha +Comando +Teste +N +I +S +Saída$' "$work/out.txt" || { fail "passo on pipes: no board"; cat "$work/out.txt"; }
[ "$(grep -cE '^ +[0-9]+  ' "$work/out.txt")" = 11 ] || fail "passo on pipes: not one row per step"
grep -qE '^ +11  ESCREVA "Soma: ", S +Soma: 6$' "$work/out.txt" || fail "passo on pipes: the last row"
# More steps than the limit: the board says where the recording stopped.
(cd "$work" && echo 3 | "$alg" passo --passos 4 soma.alg > out.txt 2>/dev/null)
grep -qF 'O registro parou no passo 4' "$work/out.txt" || fail "passo --passos: the limit is not said"
# The guide's screen: its program answered with 3, then 9 Enter, Enter, Enter on 80 x 24.
awk '/<!-- arquivo: somatorio.alg -->/ { f = 1; next } f && /^```$/ { if (++n == 2) exit; next } f && n == 1' \
  "$guide" > "$work/somatorio.alg"
awk '/<!-- tela-passo -->/ { f = 1; next } f && /^```$/ { if (++n == 2) exit; next } f && n == 1' "$guide" > "$work/tela.want"
[ -s "$work/somatorio.alg" ] && [ -s "$work/tela.want" ] || fail "the guide has no somatorio.alg or no tela-passo block"
tm kill-server 2>/dev/null
sock=alg-passo-$$-guia
tm new-session -d -s t -x 80 -y 24 "cd '$work' && TMPDIR='$work/tmp' '$alg' passo somatorio.alg; echo STATUS=\$?; sleep 60"
wait_for "Quantos?" || fail "guide: the program's prompt is not shown"
tm send-keys -t t 3 Enter
wait_for "Passo 1 de 11" || fail "guide: no first step"
key 9 Enter "Passo 5 de 11"
key Enter "Passo 6 de 11"
key Enter "Passo 7 de 11"
screen | sed -e 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' > "$work/tela.got"
cmp -s "$work/tela.want" "$work/tela.got" || { fail "the guide's screen of alg passo differs:"; diff "$work/tela.want" "$work/tela.got"; }
# Left with q while its terminal is there: a program still running when the terminal goes is
# ended by the hang-up, and a sanitizer build's leak check at that moment can hang for good.
key q "STATUS=0"
[ $fails = 0 ]
