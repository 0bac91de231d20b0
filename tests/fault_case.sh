#!/usr/bin/env bash
# Faults of the console and the machine that a program case folder cannot express.
# Usage: fault_case.sh PROGRAM FAULT
set -u
prog=$1 fault=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
expect() {  # expect WHAT GOT WANTED
  if [ "$2" != "$3" ]; then echo "$1: got $2, expected $3"; exit 1; fi
}
case $fault in
  stdout_closed)
    printf 'ALGORITMO\nESCREVA "x"\nFIM_ALGORITMO.\n' > p.alg
    printf 'p.alg\n' | "$prog" >&- 2>err
    expect "exit status" "$?" 101
    [ -e PROG.DMP ] && { echo "PROG.DMP written after a write fault at the prompt"; exit 1; }
    ;;
  broken_pipe)
    printf 'ALGORITMO\nDECLARE\nI NUMERICO\nFIM_DECLARE\nREPITA\nI <- I + 1\nESCREVA "linha ", I\nATE_QUE I > 1000000\nFIM_ALGORITMO.\n' > p.alg
    printf 'p.alg\n' | "$prog" 2>err | head -c 100 > /dev/null
    expect "exit status" "${PIPESTATUS[1]}" 101
    ;;
  heap_exhausted)
    # A tree far larger than the memory allowed: the reading stops with the heap report.
    { printf 'ALGORITMO\nDECLARE\nT LITERAL\nFIM_DECLARE\nT <- "a\n"'
      for i in $(seq 1 40); do printf ' + "b\n"%.0s' $(seq 1 5000); done
      printf '\nFIM_ALGORITMO.\n'; } > p.alg
    out=$(ulimit -v 60000; printf 'p.alg\n' | "$prog" 2>err)
    status=$?
    expect "exit status" "$status" 203
    case $out in *"Runtime error 203 at 0x"*) ;; *) echo "no heap report in: ${out: -200}"; exit 1;; esac
    [ -e PROG.DMP ] && { echo "PROG.DMP written after heap exhaustion"; exit 1; }
    ;;
  deep_expression)
    # About 1,000,000 nodes in one left-deep chain, through string literals that span lines:
    # checked, evaluated and dumped without a crash.
    { printf 'ALGORITMO\nDECLARE\nT LITERAL\nFIM_DECLARE\nT <- "a\n"'
      for i in $(seq 1 100); do printf ' + "b\n"%.0s' $(seq 1 5000); done
      printf '\nESCREVA T\nFIM_ALGORITMO.\n'; } > p.alg
    printf 'p.alg\n' | "$prog" > out 2>err
    expect "exit status" "$?" 0
    want=$(printf 'a\n'; for i in $(seq 1 126); do printf 'b\n'; done; printf 'b')
    got=$(sed -n '/^Executando/,/^Fazendo/p' out | sed '1d;$d')
    [ "$got" = "$want" ] || { echo "the written text differs"; exit 1; }
    lines=$(grep -c $'^ *->Tipo: Soma\r$' PROG.DMP)
    expect "concatenation nodes in the dump" "$lines" 500000
    ;;
  deep_blocks)
    # 250 nested loops, about as deep as the parser's stack allows, run and dumped on a small
    # main stack: the walks take a stack of their own.
    { printf 'ALGORITMO\nDECLARE\nA NUMERICO\nFIM_DECLARE\n'
      for i in $(seq 1 250); do printf 'REPITA\n'; done
      printf 'A <- A + 1\n'
      for i in $(seq 1 250); do printf 'ATE_QUE A > 0\n'; done
      printf 'ESCREVA A\nFIM_ALGORITMO.\n'; } > p.alg
    out=$(ulimit -s 256; printf 'p.alg\n' | "$prog" 2>err)
    expect "exit status" "$?" 0
    case $out in *$'Executando...\n1\nFazendo dump'*) ;; *) echo "unexpected output: $out"; exit 1;; esac
    expect "repeat loops in the dump" "$(grep -c $'Repeti\x87\xc6o\r$' PROG.DMP)" 250
    ;;
  *) echo "unknown fault $fault"; exit 2;;
esac
exit 0
