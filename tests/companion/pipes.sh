#!/usr/bin/env bash
# `alg` on plain pipes, with the real interpreters beside it: conversion both ways, the bytes
# that must pass unchanged, each explanation kind and each exit status.
# Usage: pipes.sh ALG   (algexec and algexec-lite are in the folder of ALG)
set -u
alg=$(readlink -f "$1")
bin=$(dirname "$alg")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp LC_ALL=C.UTF-8
mkdir -p "$TMPDIR"
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# run NAME STATUS INPUT ARGS...: runs alg in a fresh folder $work/NAME, keeps out/err/status
run() {
  local name=$1 want=$2 input=$3
  shift 3
  mkdir -p "$work/$name"
  (cd "$work/$name" && printf '%b' "$input" | "$alg" "$@" >.out 2>.err)
  local got=$?
  [ "$got" = "$want" ] || fail "$name: exit status $got, expected $want; stderr: $(head -c 600 "$work/$name/.err")"
}
has() {  # has NAME FILE TEXT: the file of that run holds the text
  grep -qF -- "$3" "$work/$1/$2" || fail "$1: $2 lacks \"$3\"; it holds: $(head -c 800 "$work/$1/$2")"
}
lacks() { ! grep -qF -- "$3" "$work/$1/$2" || fail "$1: $2 should not hold \"$3\""; }
put() { mkdir -p "$work/$1" && printf '%b' "$3" > "$work/$1/$2"; }

prog='ALGORITMO T\nDECLARE\nX NUMERICO\nN LITERAL[20]\nFIM_DECLARE\nESCREVA "Olá, você"\nLEIA X\nLEIA N\nESCREVA "nome: ", N, " dobro: ", X * 2\nFIM_ALGORITMO.\n'

# A UTF-8 source and typed accents: the screen shows UTF-8, the program and PROG.DMP get cp850.
put utf8 ola.alg "$prog"
run utf8 0 '4\nJoão\n' ola.alg
has utf8 .out "Olá, você"
has utf8 .out "nome: João dobro: 8"
has utf8 .out $'Arquivo a ser aberto: ?\bLendo...'
grep -qa $'Jo\xC6o\r' "$work/utf8/PROG.DMP" || fail "utf8: PROG.DMP lacks the cp850 name"
[ -z "$(ls -A "$TMPDIR")" ] || fail "utf8: the temporary copy was left behind: $(ls -A "$TMPDIR")"
[ ! -s "$work/utf8/.err" ] || fail "utf8: unexpected stderr: $(cat "$work/utf8/.err")"

# The same source named at the prompt instead of on the command line is converted as well.
put typed ola.alg "$prog"
run typed 0 'ola.alg\n4\nJoão\n'
has typed .out "nome: João dobro: 8"

# Characters code page 850 lacks: typed, and in the source (the warning names the line).
put euro ola.alg "$prog"
run euro 0 '4\n5€\n' ola.alg
has euro .out "nome: 5? dobro: 8"
has euro .err "aviso"
put euro2 e.alg 'ALGORITMO T\n\nESCREVA "5€ “x”"\nFIM_ALGORITMO.\n'
run euro2 0 '' e.alg
has euro2 .out '5? ?x?'
has euro2 .err 'e.alg, linha 3'

# A byte-order mark is dropped; --cp850 keeps the bytes as they are.
put bom b.alg '\xEF\xBB\xBFALGORITMO T\nESCREVA "ação"\nFIM_ALGORITMO.\n'
run bom 0 '' b.alg
has bom .out 'ação'
put forced c.alg 'ALGORITMO T\nESCREVA "a\xC6o"\nFIM_ALGORITMO.\n'
run forced 0 '' --cp850 c.alg
has forced .out 'aão'

# Outside a UTF-8 locale nothing is converted: alg's output and PROG.DMP are the interpreter's
# own, byte for byte, also for a source typed on standard input holding a CR and a byte 26.
src=$'\nALGORITMO T\r\nESCREVA "\x87\xA0"\r\nFIM_ALGORITMO\x1a.\n'
for who in alg direct; do
  mkdir -p "$work/c-$who"
  if [ $who = alg ]; then cmd=("$alg"); else cmd=("$bin/algexec"); fi
  (cd "$work/c-$who" && printf '%s' "$src" | LC_ALL=C "${cmd[@]}" > .out 2>.err; echo $? > .status)
done
cmp -s "$work/c-alg/.out" "$work/c-direct/.out" || fail "C locale: output differs from the interpreter's"
cmp -s "$work/c-alg/PROG.DMP" "$work/c-direct/PROG.DMP" || fail "C locale: PROG.DMP differs"
[ -s "$work/c-direct/PROG.DMP" ] || fail "C locale: no PROG.DMP written"

# Each report kind: its exit status and its explanation.
put rejected r.alg 'ALGORITMO T\nDECLARE\nX NUMERICO\nFIM_DECLARE\nSE X + 1 > 5 ENTAO\nFIM_SE\nFIM_ALGORITMO.\n'
run rejected 1 '' r.alg
has rejected .err 'alg: linha 5: nesta linguagem as comparações'
has rejected .err '  5 | SE X + 1 > 5 ENTAO'
has rejected .err '  5 | SE (X + 1) > 5 ENTAO'
run quiet 1 '' --silencioso ../rejected/r.alg
[ ! -s "$work/quiet/.err" ] || fail "quiet: stderr not empty: $(cat "$work/quiet/.err")"
run quiet2 1 '' --quiet ../rejected/r.alg

put division d.alg 'ALGORITMO T\nDECLARE\nX NUMERICO\nFIM_DECLARE\nX <- 1 / 0\nFIM_ALGORITMO.\n'
run division 2 '' d.alg
has division .out 'Runtime error 200 at 0x00000000'
has division .err 'divisão por zero na linha 5: X <- 1 / 0 divide por 0.'
has division .err 'PROG.DMP não foi escrito'
# The report may end a line the program had begun.
put midline m.alg 'ALGORITMO T\nDECLARE\nX NUMERICO\nFIM_DECLARE\nESCREVA "A razao e ", 1 / X\nFIM_ALGORITMO.\n'
run midline 2 '' m.alg
has midline .out 'Runtime error 200 at 0x00000000'
has midline .err 'divisão por zero na linha 5: ESCREVA "A razao e ", 1 / X, com X = 0.'

run missing 2 '' nada.alg
has missing .err 'o arquivo-fonte "nada.alg" não pôde ser aberto (Runtime error 2)'
run missing-lite 2 '' --lite nada.alg
has missing-lite .err '"nada.alg" não pôde ser aberto'

put dumpdir d.alg 'ALGORITMO T\nFIM_ALGORITMO.\n'
mkdir -p "$work/dumpdir/PROG.DMP"
run dumpdir 2 '' d.alg
has dumpdir .err 'PROG.DMP não pôde ser escrito'

long=$(printf 'x%.0s' $(seq 300))
put lexlib l.alg "ALGORITMO T\nESCREVA \"$long\"\nFIM_ALGORITMO.\n"
run lexlib 2 '' l.alg
has lexlib .err '(yytext overflow)'
has lexlib .err 'aviso: linha 2: esta linha tem 310 caracteres'
has lexlib .err 'a aspa que fecha o texto ficou na parte cortada'

# Nothing typed at the file prompt: said as such. A LITERAL too long: a warning before the run.
run noname 2 ''
has noname .err 'a entrada acabou no pedido do nome do arquivo'
put bigtext t.alg 'ALGORITMO T\nDECLARE\nT LITERAL[300]\nFIM_DECLARE\nFIM_ALGORITMO.\n'
run bigtext 0 '' t.alg
has bigtext .err 'aviso: linha 3: um LITERAL guarda no máximo 255 caracteres'

put lite p.alg 'ALGORITMO T\nDECLARE\nI NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 3\nFIM_PARA\nFIM_ALGORITMO.\n'
run lite 1 '' --lite p.alg
has lite .err 'o algexec-lite não tem PARA: esse laço só existe no algexec.'
has lite .out 'Pronto.'
run full 0 '' ../lite/p.alg

# Interpreters that fail in ways a program cannot cause, put beside a copy of alg.
fake() {  # fake NAME SCRIPT: a folder holding alg and an algexec that runs SCRIPT
  mkdir -p "$work/$1/bin"
  cp "$alg" "$work/$1/bin/alg"
  printf '#!/bin/sh\n%s\n' "$2" > "$work/$1/bin/algexec"
  chmod +x "$work/$1/bin/algexec"
}
# The fakes tell their run on the event channel as the interpreters do (ch: one line to it).
ch='printf "%s\n" "$1" >> /proc/self/fd/$ALGEXEC_EVENTOS'
start='{"evento":"inicio","versao":1,"programa":"algexec"}'
reading='{"evento":"fase","fase":"leitura","arquivo":"x.alg","saida":33}'
fake internal "ch() { $ch; }; ch '$start'; ch '$reading'"'
printf "Arquivo a ser aberto: ?\bLendo...\nErro interno no procedimento AddCommand\n"
ch '"'"'{"evento":"erro_interno","codigo":"erro_interno_addcommand","mensagem":"Erro interno no procedimento AddCommand"}'"'"'
read x; ch '"'"'{"evento":"fim","status":255}'"'"'; exit 255'
(cd "$work/internal" && printf '\n\n' | bin/alg x.alg >.out 2>.err; echo $? > .status)
[ "$(cat "$work/internal/.status")" = 2 ] || fail "internal: exit status $(cat "$work/internal/.status")"
has internal .err 'Erro interno no procedimento AddCommand'
# The phase is the channel's, never the screen's: a run whose screen has a line between the
# phase lines (as text typed ahead on a terminal can put there) ran all the same.
fake ahead "ch() { $ch; }; ch '$start'; ch '$reading'"'
printf "Arquivo a ser aberto: ?\bLendo...\n42\nExecutando...\n84\nFazendo dump\n"
ch '"'"'{"evento":"fase","fase":"execucao","variaveis":[],"saida":45}'"'"'
ch '"'"'{"evento":"fase","fase":"dump","saida":61}'"'"'; ch '"'"'{"evento":"fim","status":0,"saida":74}'"'"''
(cd "$work/ahead" && bin/alg x.alg </dev/null >.out 2>.err; echo $? > .status)
[ "$(cat "$work/ahead/.status")" = 0 ] || fail "ahead: exit status $(cat "$work/ahead/.status"): $(cat "$work/ahead/.err")"
[ -s "$work/ahead/.err" ] && fail "ahead: alg explained a run that went well: $(cat "$work/ahead/.err")"
fake killed 'kill -TERM $$'
(cd "$work/killed" && bin/alg x.alg </dev/null >.out 2>.err; echo $? > .status)
[ "$(cat "$work/killed/.status")" = 143 ] || fail "killed: exit status $(cat "$work/killed/.status")"
has killed .err 'sinal 15'
mkdir -p "$work/alone"
cp "$alg" "$work/alone/alg"
(cd "$work/alone" && PATH=/nonexistent ./alg x.alg </dev/null >.out 2>.err; echo $? > .status)
[ "$(cat "$work/alone/.status")" = 3 ] || fail "alone: exit status $(cat "$work/alone/.status")"
has alone .err 'não encontrei o algexec'
fake broken 'exit 0'
printf 'not a program' > "$work/broken/bin/algexec"
(cd "$work/broken" && bin/alg x.alg </dev/null >.out 2>.err; echo $? > .status)
[ "$(cat "$work/broken/.status")" = 3 ] || fail "broken: exit status $(cat "$work/broken/.status")"

# Options, and files named like the subcommands.
run help 0 '' --ajuda
has help .out 'Uso: alg'
run help2 0 '' --help
has help2 .out '--silencioso'
run version 0 '' --versao
has version .out 'alg '
run version2 0 '' --version
run unknown 3 '' --nada
has unknown .err 'opção desconhecida'
run two 3 '' a.alg b.alg
put sub mesa 'ALGORITMO T\nESCREVA "mesa"\nFIM_ALGORITMO.\n'
run sub 0 '' -- mesa
has sub .out $'Executando...\nmesa'
put sub2 mesa 'ALGORITMO T\nFIM_ALGORITMO.\n'
run sub2 0 '' ./mesa
has sub2 .out 'Lendo...'

# Nothing left running or on disk. gone PID: the process has ended (a zombie has ended).
gone() {
  for _ in $(seq 100); do
    case $(ps -o stat= -p "$1" 2>/dev/null) in ''|Z*) return 0;; esac
    sleep 0.05
  done
  return 1
}
child_of() {  # child_of PID: the first child process of PID (5 s at most)
  local c
  for _ in $(seq 100); do
    c=$(ps -o pid= --ppid "$1" | head -1 | tr -d ' ')
    [ -n "$c" ] && { echo "$c"; return 0; }
    sleep 0.05
  done
  return 1
}
# alg killed outright while its interpreter computes: the interpreter, in a process group of
# its own, dies too; the UTF-8 copy it read is removed by the next start, a live one stays.
put killed9 loop.alg 'ALGORITMO T\nDECLARE\nI NUMERICO\nFIM_DECLARE\nESCREVA "começo"\nREPITA\nI <- I + 1\nATE_QUE I < 0\nFIM_ALGORITMO.\n'
mkfifo "$work/killed9/in"
exec 7<> "$work/killed9/in"  # an input that stays open and empty
(cd "$work/killed9" && exec "$alg" loop.alg < in > .out 2> .err) &
apid=$!
if ipid=$(child_of $apid); then
  [ "$(ps -o pgid= -p "$ipid" | tr -d ' ')" = "$ipid" ] || fail "killed9: the interpreter is not in a process group of its own"
  kill -KILL $apid
  wait $apid 2> /dev/null
  gone "$ipid" || { fail "killed9: the interpreter outlived alg killed with SIGKILL"; kill -KILL "$ipid"; }
else
  fail "killed9: no interpreter seen"
  kill -KILL $apid
fi
exec 7>&-
left=$(ls -A "$TMPDIR")
[ -n "$left" ] || fail "killed9: no copy left by the kill (the cleaning below is not tested)"
sleep 30 & alive=$!
mkdir -p "$TMPDIR/alg-$alive-abcdef" && touch "$TMPDIR/alg-$alive-abcdef/x.alg"
run clean 0 '' ../lite/p.alg
[ "$(ls -A "$TMPDIR")" = "alg-$alive-abcdef" ] || fail "clean: temporary folder holds: $(ls -A "$TMPDIR")"
kill $alive
rm -rf "${TMPDIR:?}"/*

# When alg ends, whatever the interpreter left in its process group ends too.
fake grandchild "ch() { $ch; }; ch '$start'; ch '$reading'"'
printf "Arquivo a ser aberto: ?\bLendo...\n"; sleep 30 > /dev/null 2>&1 & echo $! > spid; exit 0'
(cd "$work/grandchild" && timeout 10 bin/alg x.alg < /dev/null > .out 2> .err; echo $? > .status)
[ "$(cat "$work/grandchild/.status")" = 1 ] || fail "grandchild: exit status $(cat "$work/grandchild/.status")"
gone "$(cat "$work/grandchild/spid")" || { fail "grandchild: a process of the run outlived alg"; kill "$(cat "$work/grandchild/spid")"; }

# A FIFO: named on the command line it is refused with the reason; typed at the prompt it is
# opened by the interpreter alone, which reads the whole program from it.
mkdir -p "$work/fifo" && mkfifo "$work/fifo/p.fifo"
(cd "$work/fifo" && timeout 10 "$alg" p.fifo < /dev/null > .out 2> .err; echo $? > .status)
[ "$(cat "$work/fifo/.status")" = 3 ] || fail "fifo named: exit status $(cat "$work/fifo/.status")"
has fifo .err 'pipe nomeado (FIFO)'
(printf 'ALGORITMO T\nESCREVA "lido"\nFIM_ALGORITMO.\n' > "$work/fifo/p.fifo") &
writer=$!
(cd "$work/fifo" && printf 'p.fifo\n' | timeout 10 "$alg" > .out 2> .err; echo $? > .status)
kill $writer 2> /dev/null
[ "$(cat "$work/fifo/.status")" = 0 ] || fail "fifo typed: exit status $(cat "$work/fifo/.status")"
has fifo .out $'Executando...\nlido'
# A name holding a line feed is refused: nothing of it is run or typed into the program.
put linefeed a 'ALGORITMO T\nDECLARE\nN LITERAL\nFIM_DECLARE\nLEIA N\nESCREVA "leu ", N\nFIM_ALGORITMO.\n'
run linefeed 3 '' $'a\nfim'
has linefeed .err 'quebra de linha'
has linefeed .err 'a\x0afim'
lacks linefeed .out 'leu'

[ "$fails" = 0 ] && echo "all pipe cases passed"
exit $((fails > 0))
