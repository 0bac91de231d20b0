#!/usr/bin/env bash
# `alg corrige` at the scale of a large course: 400 generated programs (right, wrong, rejected,
# stopped by a run-time error; each ends well within a tenth of a second) on 10 cases whose
# expected outputs come from a model solution. Prints the wall time, the report's summary and
# the peak memory of `alg` itself.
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
# GNU time (Debian package time) measures the peak memory when it is there.
timer=()
[ -x /usr/bin/time ] && timer=(/usr/bin/time -f '%M' -o rss.txt)
start=$(date +%s.%N)
"${timer[@]}" "$alg" corrige --modelo modelo.alg casos programas/*.alg > relatorio.txt || true
end=$(date +%s.%N)
echo "cores: $(nproc)"
echo "runs: 4000 (+10 of the model)"
echo "wall time: $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') s"
[ -e rss.txt ] && echo "peak memory of alg: $(tail -1 rss.txt) KB"
tail -1 relatorio.txt
