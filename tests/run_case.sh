#!/usr/bin/env bash
# Runs one program case in a fresh temporary folder and compares stdout, exit status and
# PROG.DMP byte for byte. Usage: run_case.sh PROGRAM CASE_DIR full|lite
#
# A case folder holds:
#   files/              copied into the working folder (the source, maybe an old PROG.DMP);
#                       a symbolic link is copied as the file it points to
#   generate            a shell script run in the working folder after files/ is copied,
#                       writing a large input there (in place of committing it whole)
#   input               what is typed, the file name line first (input-lite for the reduced program)
#   expected.out        exact standard output of algexec (expected-lite.out: algexec-lite)
#   expected-lite.derived  (empty) algexec-lite runs the case too, and its expected output is
#                       expected.out with the reduced program's closing lines: a last line
#                       "Fazendo dump" becomes "Fazendo dump..." and "Pronto."; any other
#                       output is the same. Used in place of an expected-lite.out that says so.
#   expected.dmp        exact PROG.DMP after the run (expected-lite.dmp overrides it); when
#                       absent, the run must leave PROG.DMP as it found it (absent or unchanged)
#   expected.dmp.sha256 in place of a large expected.dmp: the SHA-256 of the exact PROG.DMP
#   status              exit status (default 0; status-lite overrides it)
#
# Every case runs twice: plainly, then with the event channel open in step mode, which must
# change none of the above; the channel must end with the "fim" line of the exit status and
# the size of standard output.
set -u
prog=$1 dir=$2 dialect=$3
pick() {  # pick BASE EXT: the reduced program's own file when it has one
  if [ "$dialect" = lite ] && [ -e "$dir/$1-lite$2" ]; then echo "$dir/$1-lite$2"; else echo "$dir/$1$2"; fi
}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail=0
for channel in off on; do
work=$root/$channel
mkdir "$work"
if [ -d "$dir/files" ]; then cp -aL "$dir/files/." "$work/"; fi
if [ -f "$dir/generate" ]; then (cd "$work" && bash "$dir/generate") || { echo "generate failed"; exit 1; }; fi
before=""
[ -f "$work/PROG.DMP" ] && before=$(sha256sum < "$work/PROG.DMP")
input=$(pick input "")
[ -e "$input" ] || input=/dev/null
if [ $channel = off ]; then
  (cd "$work" && "$prog" < "$input" > "$work/.stdout" 2>"$work/.stderr")
else
  (cd "$work" && ALGEXEC_EVENTOS=3 ALGEXEC_PASSOS=1000 "$prog" < "$input" > "$work/.stdout" 2>"$work/.stderr" 3>"$root/events")
fi
status=$?
[ $channel = on ] && echo "with the event channel:"
want_status=0
sfile=$(pick status "")
[ -e "$sfile" ] && want_status=$(tr -d ' \n' < "$sfile")
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"; fail=1
fi
want_out=$(pick expected .out)
if [ "$dialect" = lite ] && [ ! -e "$dir/expected-lite.out" ] && [ -e "$dir/expected-lite.derived" ]; then
  want_out=$work/.expected-lite
  if [ "$(tail -n 1 "$dir/expected.out")" = "Fazendo dump" ]; then
    { head -n -1 "$dir/expected.out"; printf 'Fazendo dump...\nPronto.\n'; } > "$want_out"
  else
    cp "$dir/expected.out" "$want_out"
  fi
fi
if ! cmp -s "$work/.stdout" "$want_out"; then
  echo "standard output differs:"; diff <(od -c "$want_out") <(od -c "$work/.stdout") | head -40; fail=1
fi
dump=$(pick expected .dmp)
if [ -e "$dump" ]; then
  if ! cmp -s "$work/PROG.DMP" "$dump"; then
    echo "PROG.DMP differs:"; diff "$dump" "$work/PROG.DMP" | head -40; fail=1
  fi
elif [ -e "$dump.sha256" ]; then
  got=$(sha256sum < "$work/PROG.DMP" 2>/dev/null | cut -d' ' -f1)
  [ "$got" = "$(cut -d' ' -f1 < "$dump.sha256")" ] || { echo "PROG.DMP differs: SHA-256 ${got:-none}"; fail=1; }
elif [ -n "$before" ]; then
  [ "$(sha256sum < "$work/PROG.DMP")" = "$before" ] || { echo "PROG.DMP was changed"; fail=1; }
elif [ -f "$work/PROG.DMP" ]; then
  echo "PROG.DMP was written, none expected"; fail=1
fi
if [ -s "$work/.stderr" ]; then echo "standard error:"; head -20 "$work/.stderr"; fi
if [ $channel = on ]; then
  last=$(tail -n 1 "$root/events")
  size=$(stat -c %s "$work/.stdout")
  case "$last" in
    "{\"evento\":\"fim\",\"status\":$status,\"saida\":$size,\"passos\":"*"}") ;;
    *) echo "the channel does not end with the run's fim: ${last:0:200}"; fail=1 ;;
  esac
fi
done
exit $fail
