#!/usr/bin/env bash
# `alg corrige` at the scale of a large course: 400 generated programs (right, wrong, rejected,
# stopped by a run-time error; each ends well within a tenth of a second) on 10 cases whose
# expected outputs come from a model solution. Prints the wall time, the report's summary and
# the peak memory of `alg` itself, side by side with the floor: the same 4,000 runs of the
# interpreter by a plain shell loop (a fresh folder, the program copied, the case as input, the
# output to a file, the folder removed; nothing compared), one at a time and on every core.
# Usage: bash bench/corrige_bench.sh [build/release/alg]
set -euo pipefail
alg=$(realpath "${1:-build/release/alg}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/programas" "$work/casos"

# Program number $1 of kind $2. The busy loop makes every program different and gives each
# run a little work of its own.
program() {
  local k=$(( ($1 * 37) % 3000 )) sum="S <- S + X" mean="S / N" end="FIM_PARA"
  case $2 in
    wrong) sum="S <- S + X + 1" ;;
    rejected) end="" ;;
    failing) mean="S / (N - N)" ;;
  esac
  cat <<EOF
ALGORITMO SOMA
DECLARE
N, I, X, S, K NUMERICO
FIM_DECLARE
K <- 0
ENQUANTO K < $k
  K <- K + 1
FIM_ENQUANTO
LEIA N
S <- 0
PARA I DE 1 ATE N
  LEIA X
  $sum
$end
ESCREVA "Soma: ", S
ESCREVA "Média: ", $mean
FIM_ALGORITMO.
EOF
}

program 0 right > "$work/modelo.alg"
for i in $(seq 1 400); do
  case $(( i % 10 )) in
    0|1|2|3|4|5) kind=right ;;
    6|7) kind=wrong ;;
    8) kind=rejected ;;
    9) kind=failing ;;
  esac
  program "$i" "$kind" > "$work/programas/aluno$(printf %03d "$i").alg"
done
for c in $(seq 1 10); do
  n=$(( c * 3 ))
  { echo $n; for j in $(seq 1 $n); do echo $(( (j * c) % 17 - 5 )); done; } > "$work/casos/caso$(printf %02d "$c").entrada"
done

cd "$work"
jobs=$(nproc)
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# The floor: one run as a shell runs it.
cat > one_run.sh <<'EOF'
#!/bin/bash
# one_run.sh INTERPRETER PROGRAM CASE
d=$(mktemp -d -p "$PWD/floor")
cp "$2" "$d/p.alg"
{ echo p.alg; cat "$3"; } > "$d/in"
(cd "$d" && "$1" < in > out 2> /dev/null)
rm -rf "$d"
EOF
chmod +x one_run.sh
mkdir floor
for p in programas/*.alg; do for c in casos/*.entrada; do echo "$p $c"; done; done > pairs.txt
algexec=$(dirname "$alg")/algexec

# GNU time (Debian package time) measures the peak memory when it is there.
timer=()
[ -x /usr/bin/time ] && timer=(/usr/bin/time -f '%M' -o rss.txt)
echo "cores: $jobs"
echo "runs: 4000 (+10 of the model)"
for n in 1 "$jobs"; do
  start=$(date +%s.%N)
  "${timer[@]}" "$alg" corrige --processos "$n" --modelo modelo.alg casos programas/*.alg > relatorio.txt || true
  end=$(date +%s.%N)
  echo "alg corrige, $n at a time: $(seconds "$start" "$end") s"
  start=$(date +%s.%N)
  xargs -P "$n" -L 1 ./one_run.sh "$algexec" < pairs.txt
  end=$(date +%s.%N)
  echo "shell loop of algexec (the floor), $n at a time: $(seconds "$start" "$end") s"
done
[ -e rss.txt ] && echo "peak memory of alg: $(tail -1 rss.txt) KB"
tail -2 relatorio.txt
