#!/usr/bin/env bash
# The event channel, case by case: each folder holds a program (prog.alg), what is typed
# after the file name (input, optional), the step limit (passos, optional: no step mode
# without it), "lite" in a file named lite to run algexec-lite, and the exact lines the
# channel must carry (expected). Then the switch itself: values that open no channel.
# Usage: run.sh ALGEXEC ALGEXEC_LITE
set -u
full=$1 lite=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

for dir in "$here"/*/; do
  name=$(basename "$dir")
  mkdir "$work/$name"
  [ -e "$dir/prog.alg" ] && cp "$dir/prog.alg" "$work/$name/"
  prog=$full
  [ -e "$dir/lite" ] && prog=$lite
  file=prog.alg
  [ -e "$dir/file" ] && file=$(cat "$dir/file")
  steps=()
  [ -e "$dir/passos" ] && steps=(ALGEXEC_PASSOS="$(cat "$dir/passos")")
  { echo "$file"; [ -e "$dir/input" ] && cat "$dir/input"; } > "$work/$name/.input"
  (cd "$work/$name" && env ALGEXEC_EVENTOS=3 "${steps[@]}" "$prog" < .input > .stdout 2>&1 3> .events)
  cmp -s "$dir/expected" "$work/$name/.events" || { fail "$name:"; diff "$dir/expected" "$work/$name/.events" | head -20; }
  # The same run without the channel writes the same screen.
  (cd "$work/$name" && rm -f PROG.DMP && "$prog" < .input > .plain 2>&1)
  cmp -s "$work/$name/.stdout" "$work/$name/.plain" || fail "$name: the screen differs with the channel"
done

# Values that open no channel: not a number, a standard descriptor, a closed descriptor, a
# descriptor open only for reading. The run is the plain one and nothing is written.
cp "$here/aceito/prog.alg" "$work/p.alg"
cd "$work" || exit 1
plain=$(echo p.alg | "$full")
for value in "" x 3x " 3" 1 2 9; do
  : > "$work/ch"
  got=$(echo p.alg | ALGEXEC_EVENTOS=$value "$full" 3>> "$work/ch")
  [ "$got" = "$plain" ] || fail "ALGEXEC_EVENTOS='$value': the screen differs"
  [ -s "$work/ch" ] && fail "ALGEXEC_EVENTOS='$value' opened the channel"
done
got=$(echo p.alg | ALGEXEC_EVENTOS=3 "$full" 3< "$work/p.alg")
[ "$got" = "$plain" ] || fail "a read-only descriptor: the screen differs"
# A reader that goes away stops only the channel.
got=$(echo p.alg | ALGEXEC_EVENTOS=3 "$full" 3> >(exec head -c 1 > /dev/null))
[ "$got" = "$plain" ] || fail "a closed channel: the screen differs"
[ $fails = 0 ] || exit 1
