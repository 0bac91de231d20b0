#!/usr/bin/env bash
# The worked example of the teachers' tools in the guide, run as it is written: each block after an
# "arquivo: NAME" mark becomes that file, each block after an "exemplo" mark holds commands
# ("$ " lines) each followed by the exact output it must print. The guide's programs (blocks
# "alg NAME") are files too, so the commands can run them.
# Usage: guide.sh GUIDE.md ALG
set -u
guide=$(realpath "$1")
bindir=$(cd "$(dirname "$2")" && pwd)
export PATH=$bindir:$PATH LC_ALL=C.UTF-8
# The example is an exercise's folder: the reports take its name.
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
work=$top/maioridade
mkdir "$work" && cd "$work" || exit 1
fails=0 commands=0 mark="" file="" inblock=0 block=()

check() {  # runs the commands of one example block
  local cmd="" want="" line
  run() {
    [ -z "$cmd" ] && return
    commands=$((commands + 1))
    got=$(bash -c "$cmd" 2>/dev/null; echo x)
    got=${got%x}
    if [ "$got" != "$want" ]; then
      echo "FAIL: \$ $cmd"
      diff <(printf %s "$want") <(printf %s "$got") | head -20
      fails=$((fails + 1))
    fi
  }
  for line in "${block[@]}"; do
    if [ "${line#\$ }" != "$line" ]; then
      run
      cmd=${line#\$ } want=""
    else
      want+="$line"$'\n'
    fi
  done
  run
}

while IFS= read -r line; do
  if [ $inblock = 1 ]; then
    if [ "$line" = '```' ]; then
      inblock=0
      if [ "$mark" = arquivo ]; then
        mkdir -p "$(dirname "$file")"
        printf '%s\n' "${block[@]}" > "$file"
      else
        check
      fi
      mark=""
    else
      block+=("$line")
    fi
    continue
  fi
  case "$line" in
    '<!-- arquivo: '*' -->') mark=arquivo file=${line#<!-- arquivo: } file=${file% -->} ;;
    '<!-- exemplo -->') mark=exemplo ;;
    '```alg '*) mark=arquivo file=${line#'```alg '} inblock=1 block=() ;;  # a program of the guide
    '```'*) [ -n "$mark" ] && { inblock=1; block=(); } ;;
  esac
done < "$guide"
[ $commands -gt 0 ] || { echo "FAIL: no example found in $guide"; exit 1; }
[ -s bruno.svg ] || { echo "FAIL: the guide's picture was not drawn"; fails=$((fails + 1)); }
echo "$commands commands checked"
[ $fails = 0 ]
