#!/usr/bin/env bash
# The tree walk is in the tests' build only: no function that its library defines may be in a
# shipped program. Usage: walk_not_shipped.sh WALK_LIBRARY CONTROL PROGRAM...
# The library's own symbol table gives the list, so a function added to the walk is checked
# too. CONTROL, a program of the tests' build that links the walk, must show every one of
# them: the same reading of the same build's symbols that finds none in the programs.
set -euo pipefail
library=$1
control=$2
shift 2
# The demangled names of the symbols a file defines (T, D, B, R: strong; the weak copies of
# inline functions are left out).
defined() {
  nm --defined-only --extern-only -C "$1" | awk '$2 ~ /^[TDBR]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' | sort -u
}
walk=$(defined "$library")
grep -qx 'ExecCommand(Command\*)' <<<"$walk" || { echo "no ExecCommand in $library"; exit 1; }
missing=$(comm -23 <(cat <<<"$walk") <(defined "$control"))
[ -z "$missing" ] || { echo "$control lacks the walk's"; sed 's/^/  /' <<<"$missing"; exit 1; }
status=0
for program in "$@"; do
  found=$(comm -12 <(cat <<<"$walk") <(defined "$program"))
  if [ -n "$found" ]; then
    echo "$program holds the tree walk:"
    sed 's/^/  /' <<<"$found"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "the walk ($(wc -l <<<"$walk") functions) is in $control and in none of: $*"
exit "$status"
