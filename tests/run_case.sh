#!/usr/bin/env bash
# Runs one program case in a fresh temporary folder and compares stdout, exit status and
# PROG.DMP byte for byte. Usage: run_case.sh PROGRAM CASE_DIR full|lite
#
# A case folder holds:
#   files/              copied into the working folder (the source, maybe an old PROG.DMP);
#                       a symbolic link is copied as the file it points to
#   input               what is typed, the file name line first (input-lite for the reduced program)
#   expected.out        exact standard output of algexec (expected-lite.out: algexec-lite)
#   expected.dmp        exact PROG.DMP after the run (expected-lite.dmp overrides it); when
#                       absent, the run must leave PROG.DMP as it found it (absent or unchanged)
#   status              exit status (default 0; status-lite overrides it)
set -u
prog=$1 dir=$2 dialect=$3
pick() {  # pick BASE EXT: the reduced program's own file when it has one
  if [ "$dialect" = lite ] && [ -e "$dir/$1-lite$2" ]; then echo "$dir/$1-lite$2"; else echo "$dir/$1$2"; fi
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$dir/files" ]; then cp -aL "$dir/files/." "$work/"; fi
before=""
[ -f "$work/PROG.DMP" ] && before=$(sha256sum < "$work/PROG.DMP")
input=$(pick input "")
[ -e "$input" ] || input=/dev/null
(cd "$work" && "$prog" < "$input" > "$work/.stdout" 2>"$work/.stderr")
status=$?
fail=0
want_status=0
sfile=$(pick status "")
[ -e "$sfile" ] && want_status=$(tr -d ' \n' < "$sfile")
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"; fail=1
fi
if ! cmp -s "$work/.stdout" "$(pick expected .out)"; then
  echo "standard output differs:"; diff <(od -c "$(pick expected .out)") <(od -c "$work/.stdout") | head -40; fail=1
fi
dump=$(pick expected .dmp)
if [ -e "$dump" ]; then
  if ! cmp -s "$work/PROG.DMP" "$dump"; then
    echo "PROG.DMP differs:"; diff "$dump" "$work/PROG.DMP" | head -40; fail=1
  fi
elif [ -n "$before" ]; then
  [ "$(sha256sum < "$work/PROG.DMP")" = "$before" ] || { echo "PROG.DMP was changed"; fail=1; }
elif [ -f "$work/PROG.DMP" ]; then
  echo "PROG.DMP was written, none expected"; fail=1
fi
if [ -s "$work/.stderr" ]; then echo "standard error:"; head -20 "$work/.stderr"; fi
exit $fail
