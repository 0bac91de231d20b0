#!/usr/bin/env bash
# `alg corrige` at the scale of a large course: PROGRAMS generated programs (400; right, wrong,
# rejected, stopped by a run-time error; each ends well within a tenth of a second) on CASES
# cases (10) whose expected outputs come from a model solution. Prints the wall and CPU time,
# the report's summary and the peak memory of `alg` itself, side by side with the floor: the
# same runs of the interpreter by a plain shell loop (a fresh folder, the program copied, the
# case as input, the output to a file, the folder removed; nothing compared), one at a time and
# on every core. With LOAD=N (e.g. three times the cores), the class is graded again beside N
# busy processes and the reports (text, CSV, JSON; the JSON without its date) are compared
# byte for byte with the idle machine's: time limits count CPU time, so they must be the same.
# Usage: [LOAD=N] [SERIAL=0] bash bench/corrige_bench.sh [build/release/alg [PROGRAMS [CASES]]]
set -euo pipefail
alg=$(realpath "${1:-build/release/alg}")
programs=${2:-400}
cases=${3:-10}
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
for i in $(seq 1 "$programs"); do
  case $(( i % 10 )) in
    0|1|2|3|4|5) kind=right ;;
    6|7) kind=wrong ;;
    8) kind=rejected ;;
    9) kind=failing ;;
  esac
  program "$i" "$kind" > "$work/programas/aluno$(printf %05d "$i").alg"
done
for c in $(seq 1 "$cases"); do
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

# GNU time (Debian package time) measures the peak memory and the CPU time when it is there.
timer=()
[ -x /usr/bin/time ] && timer=(/usr/bin/time -f '%M %U %S' -o rss.txt)
cpu() { [ -e rss.txt ] && tail -1 rss.txt | awk '{ printf ", CPU %.2f s (user %.2f, system %.2f, with the interpreters)", $2 + $3, $2, $3 }'; }
grade() {  # grade N NAME: the class graded N at a time, reports NAME.*
  "${timer[@]}" "$alg" corrige --processos "$1" --modelo modelo.alg --csv "$2.csv" --json "$2.json" casos \
    programas/*.alg > "$2.txt" < /dev/null || true
  sed -i 's/^  "data": .*/  "data": "-",/' "$2.json"
}
echo "cores: $jobs"
echo "runs: $((programs * cases)) (+$cases of the model)"
if [ -n "${LOAD:-}" ]; then
  grade "$jobs" idle
  loaders=()
  for i in $(seq "$LOAD"); do timeout 600 sh -c 'while :; do :; done' & loaders+=($!); done
  start=$(date +%s.%N)
  grade "$jobs" loaded
  end=$(date +%s.%N)
  kill "${loaders[@]}" 2> /dev/null || true
  wait 2> /dev/null || true
  echo "alg corrige beside $LOAD busy processes: $(seconds "$start" "$end") s$(cpu)"
  for f in txt csv json; do
    if cmp -s idle.$f loaded.$f; then echo "report .$f: identical under load"; else echo "report .$f: DIFFERS under load"; fi
  done
  tail -2 loaded.txt
  exit 0
fi
counts=(1 "$jobs")
[ "${SERIAL:-1}" = 0 ] && counts=("$jobs")  # SERIAL=0: only on every core
for n in "${counts[@]}"; do
  start=$(date +%s.%N)
  grade "$n" relatorio
  end=$(date +%s.%N)
  echo "alg corrige, $n at a time: $(seconds "$start" "$end") s$(cpu)"
  start=$(date +%s.%N)
  xargs -P "$n" -L 1 ./one_run.sh "$algexec" < pairs.txt
  end=$(date +%s.%N)
  echo "shell loop of algexec (the floor), $n at a time: $(seconds "$start" "$end") s"
done
[ -e rss.txt ] && echo "peak memory of alg: $(tail -1 rss.txt | awk '{ print $1 }') KB"
tail -2 relatorio.txt
