#!/usr/bin/env bash
# Faults of the console and the machine that a program case folder cannot express.
# Usage: fault_case.sh PROGRAM FAULT [NONBLOCK_PIPE]
# A fault that cannot be staged where the test runs exits with 77 (skipped).
set -u
prog=$1 fault=$2 pipe_helper=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
expect() {  # expect WHAT GOT WANTED
  if [ "$2" != "$3" ]; then echo "$1: got $2, expected $3"; exit 1; fi
}
same() {  # same WHAT FILE WANTED_FILE
  cmp -s "$2" "$3" || { echo "$1 differs"; diff <(od -c "$3" | tail -5) <(od -c "$2" | tail -5); exit 1; }
}
only() {  # only FOLDER NAME...: the folder holds exactly these names
  local got want
  got=$(ls -A "$1" | sort | tr '\n' ' ')
  shift
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  expect "files in the folder" "$got" "$want"
}
small_source() { printf 'ALGORITMO TESTE\nDECLARE\nX NUMERICO\nFIM_DECLARE\nX <- 1 + 2\nFIM_ALGORITMO.\n'; }
# A program of N assignments: its dump takes some 530 bytes per assignment (400,000 make a
# dump of about 210 MB, some tenths of a second to write).
big_dump_source() {
  printf 'ALGORITMO\nDECLARE\nX NUMERICO\nFIM_DECLARE\nESCREVA "antes"\n'
  yes 'X <- X + 1' | head -n "$1"
  printf 'FIM_ALGORITMO.\n'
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
    # With the event channel open the same stop, and the channel ends with its report.
    out2=$(ulimit -v 60000; printf 'p.alg\n' | ALGEXEC_EVENTOS=3 ALGEXEC_PASSOS=10 "$prog" 2>err 3>events)
    status=$?
    expect "exit status with the channel" "$status" 203
    [ "$out2" = "$out" ] || { echo "the screen differs with the channel"; exit 1; }
    grep -q '^{"evento":"erro_execucao","numero":203,' events || { echo "no heap report on the channel"; exit 1; }
    case $(tail -n 1 events) in '{"evento":"fim","status":203,'*) ;; *) echo "the channel does not end with fim 203"; exit 1;; esac
    ;;
  heap_exhausted_running)
    # A block too big for the memory left is compiled when it is first entered: the run stops
    # there with the heap report, after what it wrote before. The same program with the block
    # never entered runs to its end in the same memory: a block that never runs costs nothing.
    big_block() {
      printf 'ALGORITMO\nDECLARE\nA, B, C NUMERICO\nOK LOGICO\nFIM_DECLARE\nESCREVA "antes"\nSE %s ENTAO\n' "$1"
      yes 'A <- (B + 1) * 2 - C / 3' | head -n 40000
      printf 'FIM_SE\nESCREVA "depois"\nFIM_ALGORITMO.\n'
    }
    big_block OK > skipped.alg
    big_block "NAO OK" > p.alg
    out=$(ulimit -v 22528; printf 'skipped.alg\n' | "$prog" 2>err)
    expect "exit status with the block never entered" "$?" 0
    case $out in *$'antes\ndepois\n'*) ;; *) echo "the run did not end: ${out: -200}"; exit 1;; esac
    rm -f PROG.DMP
    out=$(ulimit -v 22528; printf 'p.alg\n' | "$prog" 2>err)
    expect "exit status" "$?" 203
    case $out in *$'Executando...\nantes\nRuntime error 203 at 0x00000000') ;; *) echo "no heap report after the first line in: ${out: -200}"; exit 1;; esac
    [ -e PROG.DMP ] && { echo "PROG.DMP written after heap exhaustion"; exit 1; }
    out2=$(ulimit -v 22528; printf 'p.alg\n' | ALGEXEC_EVENTOS=3 ALGEXEC_PASSOS=10 "$prog" 2>err 3>events)
    expect "exit status with the channel" "$?" 203
    [ "$out2" = "$out" ] || { echo "the screen differs with the channel"; exit 1; }
    grep -q '^{"evento":"erro_execucao","numero":203,' events || { echo "no heap report on the channel"; exit 1; }
    case $(tail -n 1 events) in '{"evento":"fim","status":203,'*) ;; *) echo "the channel does not end with fim 203"; exit 1;; esac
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
  nonblock_stdin)
    # Standard input a pipe in non-blocking mode, its writer half a second late: the name,
    # then a typed number; then a source read from standard input itself.
    printf 'ALGORITMO\nDECLARE\nX NUMERICO\nFIM_DECLARE\nLEIA X\nESCREVA X * 2\nFIM_ALGORITMO.\n' > p.alg
    mkdir ref && cp p.alg ref/
    late_input() {  # late_input TYPED SHOWN: the run through the pipe matches a plain run
      (cd ref && printf "$1" | "$prog" > ../want)
      printf "$1" | "$pipe_helper" in 500 "$prog" > got
      expect "exit status" "$?" 0
      same "the output through a late non-blocking pipe" got want
      same "PROG.DMP" PROG.DMP ref/PROG.DMP
      grep -q "$2" got || { echo "the program's line $2 is missing"; exit 1; }
    }
    late_input 'p.alg\n21\n' '?.42$'
    late_input '\nALGORITMO\nESCREVA "ok"\nFIM_ALGORITMO.\n' '^ok$'
    ;;
  nonblock_stdout)
    # Standard output a pipe in non-blocking mode, its reader half a second late: far more
    # than a pipe holds is written, then the run stops with a report, which must arrive too.
    printf 'ALGORITMO\nDECLARE\nI, Z NUMERICO\nFIM_DECLARE\nREPITA\nI <- I + 1\nESCREVA "linha ", I\nATE_QUE I > 20000\nESCREVA 1 / Z\nFIM_ALGORITMO.\n' > p.alg
    printf 'p.alg\n' | "$prog" > want
    expect "exit status of the plain run" "$?" 200
    printf 'p.alg\n' | "$pipe_helper" out 500 "$prog" > got
    expect "exit status" "$?" 200
    same "the output through a late non-blocking pipe" got want
    expect "last line" "$(tail -1 got)" "Runtime error 200 at 0x00000000"
    ;;
  full_disk)
    # A file system too small for the new dump: the write fault is reported, the earlier
    # PROG.DMP stays byte for byte and nothing else is left there.
    [ "$(id -u)" = 0 ] || { echo "skipped: mounting a small file system needs root"; exit 77; }
    mkdir fs
    mount -t tmpfs -o size=64k,mode=755 tmpfs fs 2>err || { echo "skipped: no tmpfs here: $(cat err)"; exit 77; }
    trap 'umount "$work/fs"; rm -rf "$work"' EXIT
    small_source > small.alg
    big_dump_source 2000 > big.alg
    (cd fs && printf '../small.alg\n' | "$prog" > /dev/null)
    expect "exit status of the first run" "$?" 0
    cp fs/PROG.DMP before.dmp
    (cd fs && printf '../big.alg\n' | "$prog" > ../out)
    expect "exit status" "$?" 101
    expect "last line" "$(tail -1 out)" "Runtime error 101 at 0x00000000"
    grep -q '^Fazendo dump' out || { echo "no dump announced"; exit 1; }
    same "PROG.DMP after the failed dump" fs/PROG.DMP before.dmp
    only fs PROG.DMP
    ;;
  dump_signals)
    # SIGTERM, SIGHUP and SIGINT in the middle of a long dump: the process ends by that
    # signal, the earlier PROG.DMP stays whole and no partial file is left.
    small_source > p.alg
    printf 'p.alg\n' | "$prog" > /dev/null
    cp PROG.DMP before.dmp
    big_dump_source 400000 > p.alg
    for sig in TERM HUP INT; do
      # A background job of a script ignores SIGINT; the program gets the default actions.
      printf 'p.alg\n' | perl -e '$SIG{$_} = "DEFAULT" for qw(INT TERM HUP); exec @ARGV' "$prog" > out &
      pid=$!
      # Under way: a new file has begun, or PROG.DMP itself has changed.
      underway=no
      for i in $(seq 1 3000); do
        partial=$(ls -A | grep -vxE 'p.alg|PROG.DMP|before.dmp|out' | head -1)
        if { [ -n "$partial" ] && [ -s "$partial" ]; } || ! cmp -s PROG.DMP before.dmp; then
          underway=yes
          break
        fi
        sleep 0.002
      done
      [ $underway = yes ] || { echo "SIG$sig: no dump seen under way"; kill -KILL $pid; exit 1; }
      kill -$sig $pid
      { wait $pid; } 2>/dev/null
      expect "SIG$sig: exit status" "$?" $((128 + $(kill -l $sig)))
      same "SIG$sig: PROG.DMP" PROG.DMP before.dmp
      only . p.alg PROG.DMP before.dmp out
    done
    ;;
  lines_before_dump)
    # Standard output a pipe: the program's lines and "Fazendo dump" arrive while the dump is
    # still being written.
    big_dump_source 400000 > p.alg
    mkfifo lines
    printf 'p.alg\n' | "$prog" > lines &
    pid=$!
    exec 3< lines
    got=""
    while IFS= read -r line <&3; do
      got+="$line"$'\n'
      case $line in "Fazendo dump"*) break;; esac
    done
    done_early=no
    [ -e PROG.DMP ] && done_early=yes
    cat <&3 > rest
    exec 3<&-
    wait $pid
    expect "exit status" "$?" 0
    expect "PROG.DMP complete when \"Fazendo dump\" arrived" "$done_early" no
    case $got in *$'Executando...\nantes\nFazendo dump'*) ;; *) echo "unexpected lines: $got"; exit 1;; esac
    expect "dump lines" "$(grep -c $'^ *Comando\r$' PROG.DMP)" 400001
    ;;
  dump_file_rules)
    # Who may write PROG.DMP and how it is replaced; no case leaves another file behind.
    small_source > p.alg
    mkdir ref && (cd ref && printf '../p.alg\n' | "$prog" > /dev/null)
    run() { printf '%s\n' "${2:-p.alg}" | (cd "$1" && "${runner[@]}" "$prog") > out; }
    runner=()
    mkdir a
    printf 'earlier\n' > a/PROG.DMP
    chmod 604 a/PROG.DMP
    run a ../p.alg
    expect "replacing: exit status" "$?" 0
    same "replacing: PROG.DMP" a/PROG.DMP ref/PROG.DMP
    expect "replacing: permission bits" "$(stat -c %a a/PROG.DMP)" 604
    rm a/PROG.DMP
    (umask 027; run a ../p.alg)
    expect "new file: permission bits" "$(stat -c %a a/PROG.DMP)" 640
    only a PROG.DMP
    mkdir b
    printf 'earlier\n' > b/target
    ln -s target b/PROG.DMP
    run b ../p.alg
    [ -L b/PROG.DMP ] || { echo "the symbolic link was replaced"; exit 1; }
    same "through a link: target" b/target ref/PROG.DMP
    only b PROG.DMP target
    mkdir c
    printf 'earlier\n' > c/PROG.DMP
    ln c/PROG.DMP c/other
    run c ../p.alg
    same "hard link: the other name" c/other ref/PROG.DMP
    expect "hard link: same file" "$(stat -c %i c/PROG.DMP)" "$(stat -c %i c/other)"
    mkdir d
    ln -s missing/PROG.DMP d/PROG.DMP
    run d ../p.alg
    expect "dangling link into a missing folder: exit status" "$?" 3
    expect "dangling link: last line" "$(tail -1 out)" "Runtime error 3 at 0x00000000"
    only d PROG.DMP
    # As a user without privileges (root takes that of nobody).
    if [ "$(id -u)" = 0 ]; then
      command -v setpriv > /dev/null || { echo "skipped: setpriv is missing"; exit 77; }
      runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
      chmod 755 "$work"
    fi
    mkdir e f
    cp p.alg e/ && cp p.alg f/
    printf 'earlier\n' > e/PROG.DMP
    chmod 444 e/PROG.DMP
    [ "$(id -u)" = 0 ] && chown 65534 e
    run e
    expect "read-only PROG.DMP: exit status" "$?" 5
    expect "read-only PROG.DMP: content" "$(cat e/PROG.DMP)" earlier
    only e PROG.DMP p.alg
    printf 'earlier\n' > f/PROG.DMP
    chmod 666 f/PROG.DMP
    inode=$(stat -c %i f/PROG.DMP)
    chmod 555 f
    run f
    status=$?
    chmod 755 f
    expect "folder without new files: exit status" "$status" 0
    same "folder without new files: PROG.DMP" f/PROG.DMP ref/PROG.DMP
    expect "folder without new files: written in place" "$(stat -c %i f/PROG.DMP)" "$inode"
    if [ "$(id -u)" = 0 ]; then
      # A sticky folder (as /tmp is) with root's PROG.DMP that anyone may write: the new dump
      # cannot be renamed over it, so it is copied in.
      mkdir g
      cp p.alg g/
      printf 'earlier\n' > g/PROG.DMP
      chmod 666 g/PROG.DMP
      chmod 1777 g
      run g
      expect "sticky folder: exit status" "$?" 0
      same "sticky folder: PROG.DMP" g/PROG.DMP ref/PROG.DMP
      expect "sticky folder: owner" "$(stat -c %u g/PROG.DMP)" 0
      only g PROG.DMP p.alg
    fi
    ;;
  dump_leftovers)
    # Temporary dumps of processes killed outright (no handler runs) are removed by the next
    # run; those of a live process, of another owner, or not named as a dump's are kept.
    small_source > p.alg
    big_dump_source 400000 > big.alg
    # The run is stopped as soon as its partial dump is seen, then killed; on a busy machine the
    # dump may end between the look and the stop, and the run is tried again (a failed try
    # costs a fraction of a second).
    partial=""
    for attempt in $(seq 1 20); do
      rm -f PROG.DMP
      printf 'big.alg\n' | "$prog" > out &
      pid=$!
      seen=""
      for i in $(seq 1 3000); do
        seen=$(ls -A | grep -E '^\.PROG\.DMP\.[0-9]+\.[0-9]+$' | head -1)
        if [ -n "$seen" ] && [ -s "$seen" ]; then kill -STOP $pid 2>/dev/null; break; fi
        kill -0 $pid 2>/dev/null || break
        sleep 0.002
      done
      kill -KILL $pid 2>/dev/null
      { wait $pid; } 2>/dev/null
      if [ -n "$seen" ] && [ -e "$seen" ]; then partial=$seen; break; fi
    done
    [ -n "$partial" ] || { echo "no partial dump caught under way in 20 runs"; exit 1; }
    rm -f PROG.DMP
    sleep 30 & alive=$!
    printf 'x\n' > ".PROG.DMP.$alive.0"
    printf 'x\n' > .PROG.DMP.notapid.0
    printf 'p.alg\n' | "$prog" > out
    expect "exit status" "$?" 0
    kill $alive
    only . p.alg big.alg out PROG.DMP ".PROG.DMP.$alive.0" .PROG.DMP.notapid.0
    ;;
  size_limit)
    # A file size limit below the dump's size: the write fault report, and nothing left but
    # the earlier PROG.DMP, as on a full disk.
    small_source > p.alg
    printf 'p.alg\n' | "$prog" > /dev/null
    cp PROG.DMP before.dmp
    big_dump_source 2000 > big.alg
    out=$(ulimit -f 100; printf 'big.alg\n' | "$prog")
    expect "exit status" "$?" 101
    expect "last line" "$(printf '%s\n' "$out" | tail -1)" "Runtime error 101 at 0x00000000"
    same "PROG.DMP after the failed dump" PROG.DMP before.dmp
    only . p.alg big.alg PROG.DMP before.dmp
    ;;
  dump_special)
    # A FIFO with no reader, one with a reader, a device and a socket as PROG.DMP, also behind
    # a link: the write fault report at once, nothing written into them, nothing left.
    small_source > p.alg
    refuse() {  # refuse WHAT: the run in the current folder is refused
      timeout 10 "$prog" < <(printf 'p.alg\n') > out
      expect "$1: exit status" "$?" 101
      expect "$1: last line" "$(tail -1 out)" "Runtime error 101 at 0x00000000"
    }
    mkfifo PROG.DMP
    refuse "FIFO without a reader"
    only . p.alg PROG.DMP out
    exec 3<> PROG.DMP
    refuse "FIFO with a reader"
    timeout 1 cat <&3 > got &
    sleep 0.2
    exec 3<&-
    wait
    expect "bytes the FIFO received" "$(wc -c < got)" 0
    rm -f PROG.DMP got
    ln -s /dev/full PROG.DMP
    refuse "link to a device"
    rm PROG.DMP
    python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' PROG.DMP
    refuse "socket"
    only . p.alg PROG.DMP out
    ;;
  line_count)
    # A source of 2^31 + 7 lines on standard input with its error on the last line, not at a
    # line break: the report names that very line, as it names line 5 of the short source.
    source() {  # source BLANKS: the header, BLANKS line ends, the faulty line
      printf '\nALGORITMO X\n'
      head -c "$1" /dev/zero | tr '\0' '\n'
      printf ')\n'
    }
    mkdir ref
    (cd ref && source 3 | "$prog" > out)
    source $(( (1 << 31) + 5 )) | "$prog" > out
    expect "exit status" "$?" 0
    grep -q 'linha 5:' ref/out || { echo "unexpected short report: $(cat ref/out)"; exit 1; }
    expect "report" "$(cat out)" "$(sed 's/linha 5:/linha 2147483655:/' ref/out)"
    same "PROG.DMP" PROG.DMP ref/PROG.DMP
    ;;
  *) echo "unknown fault $fault"; exit 2;;
esac
exit 0
