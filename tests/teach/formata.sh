#!/usr/bin/env bash
# `alg formata` end to end: a messy program in code page 850 and the same in UTF-8 with CR LF
# line ends are rewritten in place to the expected text, each in its own encoding and line
# ends; formatting twice changes nothing; --verificar names the files that would change and
# exits 1, 0 when none would; a rejected program, a file that cannot be read and an unknown
# option leave every file as it was, with status 2.
# Usage: formata.sh ALG   (the interpreters stand beside ALG)
set -u
alg=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)/formata
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
cd "$work" || exit 1

# The cases in UTF-8 as committed; the code page 850 copies are made here.
cp "$here/bagunca.alg" utf8.alg
sed 's/$/\r/' "$here/bagunca.alg" > crlf.alg
iconv -f UTF-8 -t CP850 "$here/bagunca.alg" > cp850.alg
sed 's/$/\r/' "$here/formatado.alg" > expected-crlf.alg
iconv -f UTF-8 -t CP850 "$here/formatado.alg" > expected-cp850.alg
cp "$here/recusado.alg" recusado.alg

# --verificar: names the three messy files, changes nothing, exits 1.
"$alg" formata --verificar utf8.alg crlf.alg cp850.alg > out.txt 2> err.txt </dev/null
[ $? = 1 ] || fail "--verificar on messy files: status $?, expected 1"
for f in utf8.alg crlf.alg cp850.alg; do
  grep -qx "$f: não está formatado" out.txt || fail "--verificar does not name $f: $(cat out.txt)"
done
cmp -s utf8.alg "$here/bagunca.alg" || fail "--verificar changed utf8.alg"
[ -s err.txt ] && fail "--verificar wrote on standard error: $(head -3 err.txt)"

# In place: each file in its own encoding and line ends.
"$alg" formata utf8.alg crlf.alg cp850.alg > out.txt 2> err.txt </dev/null
[ $? = 0 ] || fail "formata: status $?, expected 0 ($(cat err.txt))"
cmp -s utf8.alg "$here/formatado.alg" || { fail "UTF-8 file:"; diff "$here/formatado.alg" utf8.alg | head -20; }
cmp -s crlf.alg expected-crlf.alg || fail "UTF-8 file with CR LF line ends: not the expected bytes"
cmp -s cp850.alg expected-cp850.alg || fail "code page 850 file: not the expected bytes"
[ -s out.txt ] && fail "formata wrote on standard output: $(head -3 out.txt)"

# Twice changes nothing, and --verificar agrees.
cp utf8.alg once.alg
"$alg" formata utf8.alg </dev/null || fail "formata on a formatted file: status $?"
cmp -s utf8.alg once.alg || fail "formatting twice changed the file"
"$alg" formata --verificar utf8.alg crlf.alg cp850.alg > out.txt </dev/null
[ $? = 0 ] || fail "--verificar on formatted files: status $?, expected 0"
[ -s out.txt ] && fail "--verificar named a formatted file: $(cat out.txt)"

# A rejected program: unchanged, a message naming it, status 2 (also with --verificar).
for option in "" --verificar; do
  "$alg" formata $option recusado.alg > out.txt 2> err.txt </dev/null
  [ $? = 2 ] || fail "rejected program ($option): status $?, expected 2"
  cmp -s recusado.alg "$here/recusado.alg" || fail "the rejected program was changed ($option)"
  grep -q "recusado.alg: o programa tem erro na leitura" err.txt || fail "no message for the rejected program: $(cat err.txt)"
done

# A missing file and an unknown option: status 2, the other files untouched.
cp "$here/bagunca.alg" outro.alg
"$alg" formata falta.alg outro.alg > /dev/null 2> err.txt </dev/null
[ $? = 2 ] || fail "missing file: status $?, expected 2"
grep -q "falta.alg: não foi possível ler o arquivo" err.txt || fail "no message for the missing file: $(cat err.txt)"
cp "$here/bagunca.alg" outro.alg
"$alg" formata --espacos outro.alg > /dev/null 2> err.txt </dev/null
[ $? = 2 ] || fail "unknown option: status $?, expected 2"
cmp -s outro.alg "$here/bagunca.alg" || fail "an unknown option changed a file"

[ "$fails" = 0 ] && echo "formata: all checks passed"
exit $((fails > 0))
