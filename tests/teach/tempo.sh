#!/usr/bin/env bash
# `alg corrige` and time: limits counted in CPU time with a wall-clock backstop of its own
# verdict, one verdict for an endless writer, the dump capped like the output, reports that a
# kill never replaces by a partial one, parts joined only when graded on the same cases; and
# (part carga) the same reports on an idle machine and on one loaded past its cores.
# Usage: tempo.sh ALG limites|carga   (the interpreters stand beside ALG)
set -u
alg=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
part=$2
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C.UTF-8
work=$(mktemp -d)
loaders=()
cleanup() {
  local p
  for p in "${loaders[@]}"; do kill "$p" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
same() {  # same WHAT EXPECTED_FILE ACTUAL_FILE
  cmp -s "$2" "$3" || { fail "$1 differs from $(basename "$2"):"; diff "$2" "$3" | head -20; }
}
cp -a "$here/turma" "$work/turma"
cd "$work/turma" || exit 1

# A correct program that works for a while before it answers: its loop is sized to this
# build's speed (a sanitizer build runs several times slower than the release one) to take
# about 0.25 s of CPU, well under the 1 s limit of its rows, and more than 1 s of the clock on
# a machine loaded past its cores.
slow_passes=0
size_slow() {
  local n=2000000 cpu
  printf 'ALGORITMO MEDE\nDECLARE\nK NUMERICO\nFIM_DECLARE\nK <- 0\nENQUANTO K < %d\n  K <- K + 1\nFIM_ENQUANTO\nFIM_ALGORITMO.\n' \
    $n > mede.alg
  TIMEFORMAT='%3U %3S'
  # measured as alg corrige runs it: with the event channel open
  cpu=$( { time ALGEXEC_EVENTOS=3 "$(dirname "$alg")/algexec" <<< mede.alg > /dev/null 2>&1 3> /dev/null; } 2>&1 | tail -1)
  slow_passes=$(awk -v n=$n -v t="$cpu" 'BEGIN { split(t, p, " "); c = p[1] + p[2]; if (c < 0.005) c = 0.005;
    k = int(n * 0.25 / c); if (k < 100000) k = 100000; if (k > 200000000) k = 200000000; print k }')
  rm -f mede.alg PROG.DMP
}
slow() {
  [ "$slow_passes" -gt 0 ] || size_slow
  printf 'ALGORITMO LENTO\nDECLARE\nA, B, K NUMERICO\nFIM_DECLARE\nK <- 0\nENQUANTO K < %d\n  K <- K + 1\nFIM_ENQUANTO\n' \
    "$slow_passes"
  sed -n '/^LEIA/,$p' programas/certo.alg
}

limites() {
  slow > programas/lento_certo.alg
  printf 'ALGORITMO SEM\nENQUANTO 1 = 1\n  ESCREVA "sem fim"\nFIM_ENQUANTO\nFIM_ALGORITMO.\n' > sem_fim.alg

  # Each row: the program, the options, the verdict it gets every time (five runs in a row).
  while IFS='|' read -r prog opts verdict; do
    for i in 1 2 3 4 5; do
      # shellcheck disable=SC2086
      "$alg" corrige $opts casos "$prog" < /dev/null > v.txt
      grep -q "^$prog (nota [0-9,]*): $verdict" v.txt || { fail "$prog $opts, run $i: not '$verdict': $(head -2 v.txt)"; break; }
    done
  done <<'TABLE'
sem_fim.alg|--tempo 1 --limite-saida 64K|saída grande demais: mais de 65536 bytes (em todos os casos)
sem_fim.alg|--tempo 5|saída grande demais: mais de 1048576 bytes (em todos os casos)
programas/laco.alg|--tempo 0,5|falhou em 3 de 3 casos
programas/lento_certo.alg|--tempo 1|ok
TABLE
  "$alg" corrige --tempo 0,5 casos programas/laco.alg < /dev/null | grep -q '^  c1: tempo esgotado$' ||
    fail "the time limit is not named as CPU time"
  "$alg" corrige --tempo 0,5 casos programas/laco.alg < /dev/null | grep -q '^    mais de 0,5 s de CPU; ' ||
    fail "the time limit is not named as CPU time"

  # The wall-clock backstop: an interpreter that waits without working is stopped by the clock,
  # with a verdict of its own (an error, not a failure, in JUnit).
  mkdir espera && cp "$alg" espera/alg && printf '#!/bin/sh\nexec sleep 60\n' > espera/algexec && chmod +x espera/algexec
  mkdir um && cp casos/c1.* um/
  espera/alg corrige --tempo 0,1 --junit espera.xml um programas/certo.alg < /dev/null > espera.txt 2>&1
  grep -q '^programas/certo.alg (nota 0): tempo de relógio esgotado: ficou mais de 3 s parado, sem usar a CPU (o limite é de 0,1 s de CPU)$' espera.txt ||
    fail "wall-clock backstop: $(cat espera.txt)"
  grep -q '<error message="tempo de relógio esgotado"' espera.xml && grep -q 'errors="1"' espera.xml ||
    fail "wall-clock backstop: not an error in JUnit: $(cat espera.xml)"

  # The dump is capped like the output: a program whose dump is over a megabyte is graded (its
  # output is right) under a file size limit of 400 KB that the whole dump would pass.
  { sed -n '1,/^LEIA/p' programas/certo.alg; for i in $(seq 3000); do echo "A <- A + 0"; done
    sed -n '/^LEIA/,$p' programas/certo.alg | tail -n +2; } > grande.alg
  (ulimit -f 400; exec "$alg" corrige --limite-saida 64K casos grande.alg < /dev/null > grande.txt 2>&1)
  grep -q '^grande.alg (nota 10): ok$' grande.txt || fail "capped dump: $(cat grande.txt)"

  # A kill at any moment (as the runs begin, during one, during the last) leaves the
  # earlier reports of every format as they were; a partial report goes beside them, marked.
  "$alg" corrige --tempo 1 --limite-saida 64K --csv r.csv --html r.html --json r.json --junit r.xml casos \
    programas/*.alg < /dev/null > /dev/null
  mkdir antes && cp r.csv r.html r.json r.xml antes/
  mkdir tmp
  for sig in TERM HUP INT; do
    for moment in start run laco; do
      rm -f r-parcial.*
      TMPDIR=$work/turma/tmp "$alg" corrige --processos 1 --tempo 60 --csv r.csv --html r.html --json r.json \
        --junit r.xml casos programas/certo.alg programas/laco.alg < /dev/null > k.txt 2> /dev/null &
      pid=$!
      for i in $(seq 100); do
        case $moment in
          start) compgen -G "tmp/alg-corrige-*" > /dev/null && break ;;
          run) compgen -G "tmp/alg-corrige-*/r*/*.alg" > /dev/null && break ;;
          laco) compgen -G "tmp/alg-corrige-*/r*/laco.alg" > /dev/null && break ;;
        esac
        sleep 0.1
      done
      kill -$sig $pid
      wait $pid
      status=$?
      for f in r.csv r.html r.json r.xml; do cmp -s antes/$f $f || fail "SIG$sig at $moment: $f was changed"; done
      if [ -e r-parcial.csv ]; then
        [ "$(tail -n +2 r-parcial.csv | grep -vc ',sim,[0-9a-f]*$')" = 0 ] || fail "SIG$sig at $moment: a record not marked partial"
        grep -q '"parcial": true' r-parcial.json || fail "SIG$sig at $moment: the partial JSON is not marked"
        "$alg" corrige --juntar r-parcial.csv > /dev/null 2> err.txt
        grep -q 'r-parcial.csv é um relatório parcial' err.txt || fail "--juntar of a partial report: $(cat err.txt)"
      fi
      [ $moment = laco ] && ! grep -q '^programas/certo.alg (nota 10): ok$' k.txt && fail "SIG$sig: the finished runs not reported"
      [ $status = $((128 + $(kill -l $sig))) ] || fail "SIG$sig at $moment: exit status $status"
      [ -z "$(ls tmp)" ] || fail "SIG$sig at $moment: folders left: $(ls tmp)"
      [ "$(ls -a | grep -c '^\.r\.')" = 0 ] || fail "SIG$sig at $moment: a temporary report was left"
    done
  done

  # Parts join only when graded on the same contents of the case folder.
  "$alg" corrige --parte 1/2 --csv p1.csv casos programas/*.alg < /dev/null > /dev/null
  cp casos/c1.saida c1.saida.bak && echo 'outra' >> casos/c1.saida
  "$alg" corrige --parte 2/2 --csv p2.csv casos programas/*.alg < /dev/null > /dev/null
  "$alg" corrige --juntar p1.csv p2.csv > /dev/null 2> err.txt
  [ $? = 3 ] && grep -q 'p2.csv foi corrigido com outro conteúdo da pasta de casos' err.txt ||
    fail "--juntar of parts graded on other cases: $(cat err.txt)"
  mv c1.saida.bak casos/c1.saida
  "$alg" corrige --parte 2/2 --csv p2.csv casos programas/*.alg < /dev/null > /dev/null
  "$alg" corrige --juntar p1.csv p2.csv > /dev/null 2> err.txt
  [ $? = 1 ] || fail "--juntar of parts graded on the same cases: $(cat err.txt)"

  # The page is titled by the exercise, and a diff scrolls in its own box.
  grep -q '<title>Correção: turma</title>' antes/r.html || fail "HTML: not titled by the exercise"
  grep -q 'td details pre,td details p{width:0;min-width:100%' antes/r.html || fail "HTML: a diff widens its column"
}

# The same class graded on an idle machine and on one with three busy processes per core:
# the reports are the same bytes but for the date (and JUnit's measured times).
carga() {
  slow > programas/lento_certo.alg
  printf 'ALGORITMO SEM\nENQUANTO 1 = 1\n  ESCREVA "sem fim"\nFIM_ENQUANTO\nFIM_ALGORITMO.\n' > programas/sem_fim.alg
  grade() {  # grade NAME
    "$alg" corrige --tempo 1 --limite-saida 64K --csv $1.csv --html $1.html --json $1.json --junit $1.xml \
      casos programas/*.alg < /dev/null > $1.txt
    sed -i 's/^<p>Data: [^<]*<br>/<p>Data: -<br>/' $1.html
    sed -i 's/^  "data": .*/  "data": "-",/' $1.json
    sed -i 's/ time="[0-9.]*"//g' $1.xml
  }
  grade quieto
  cores=$(nproc)
  # The load ends with the test (and by itself after two minutes at most).
  for i in $(seq $((3 * cores))); do
    timeout 120 sh -c 'while :; do :; done' &
    loaders+=($!)
  done
  for run in 1 2; do
    grade carregado$run
    for f in txt csv html json xml; do same "report under load, run $run" quieto.$f carregado$run.$f; done
  done
  grep -q '^programas/lento_certo.alg (nota 10): ok$' quieto.txt || fail "the slow program is not ok: $(cat quieto.txt)"
  grep -q '^programas/sem_fim.alg (nota 0): saída grande demais' quieto.txt || fail "the endless writer: $(cat quieto.txt)"
}

$part
[ $fails = 0 ] && echo "tempo $part: all passed"
[ $fails = 0 ]
