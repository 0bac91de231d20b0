#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a user would, and uses what was installed:
# the programs run an installed example copied into a writable folder, the manual pages
# render, the guide and the table are in place.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail=0
bad() { echo "$*"; fail=1; }

if ! cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"; exit 1
fi
doc=$prefix/share/doc/algexec
for f in bin/algexec bin/algexec-lite; do [ -x "$prefix/$f" ] || bad "$f not installed"; done
for f in guia.html guia.md mensagens.tsv; do [ -s "$doc/$f" ] || bad "share/doc/algexec/$f not installed"; done
# The reader's guide has none of the marks that only the guide's tests read, and every section.
for f in guia.html guia.md; do
  if grep -qE '<!--|```(alg|tela|dump)' "$doc/$f" 2>/dev/null; then bad "$f keeps the tests' markup"; fi
  [ "$(grep -cE '^## [0-9]+\. |^<h2 id="[0-9]+-' "$doc/$f")" = "$(grep -cE '^## [0-9]+\. ' "$src/docs/guia.md")" ] \
    || bad "$f does not have every section of docs/guia.md"
done
if [ -x "$prefix/bin/alg" ]; then
  shown=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/alg" --guia)
  [ "$shown" = "$(realpath "$doc/guia.html")" ] || bad "alg --guia printed '$shown', not the installed guide"
  # In a graphical session the page is also handed to xdg-open (here one that notes its argument).
  mkdir -p "$tmp/opener"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" > "%s/opened"\n' "$tmp" > "$tmp/opener/xdg-open"
  chmod +x "$tmp/opener/xdg-open"
  env -u WAYLAND_DISPLAY DISPLAY=:9 PATH="$tmp/opener:$PATH" "$prefix/bin/alg" --guia > /dev/null
  [ "$(cat "$tmp/opened" 2>/dev/null)" = "$(realpath "$doc/guia.html")" ] || bad "alg --guia with a display did not open the guide"
fi
# The editors' files: vim's and nano's where Debian's editors look, and the VS Code extension
# when the build packaged it (npm ci in editors/vscode), with the grammars and the client.
for f in share/vim/vimfiles/syntax/alg.vim share/vim/vimfiles/ftdetect/alg.vim share/nano/alg.nanorc; do
  [ -s "$prefix/$f" ] || bad "$f not installed"
done
cmp -s "$prefix/share/vim/vimfiles/syntax/alg.vim" "$build/editors/vim/syntax/alg.vim" || bad "the installed vim syntax is not the build's"
if [ -f "$build/editors/algexec.vsix" ]; then
  vsix=$prefix/share/algexec/algexec.vsix
  listed=$(unzip -Z1 "$vsix" 2>/dev/null) || bad "share/algexec/algexec.vsix not installed or not a zip archive"
  for f in extension.vsixmanifest extension/package.json extension/extension.js extension/language-configuration.json \
           extension/syntaxes/alg.tmLanguage.json extension/syntaxes/alg-reduzido.tmLanguage.json \
           extension/node_modules/vscode-languageclient/package.json; do
    grep -qx "$f" <<<"$listed" || bad "algexec.vsix does not hold $f"
  done
  unzip -p "$vsix" extension/syntaxes/alg.tmLanguage.json | cmp -s - "$build/editors/alg.tmLanguage.json" \
    || bad "the grammar in algexec.vsix is not the build's"
fi
for f in "$src"/examples/*.alg; do
  cmp -s "$f" "$doc/examples/$(basename "$f")" || bad "example $(basename "$f") not installed as it is"
done

# An installed example, copied into a folder of the user's, against its case.
run_installed() {  # PROGRAM EXAMPLE OUT DMP
  local work=$tmp/work-$1-$2
  mkdir -p "$work"
  cp "$doc/examples/$2.alg" "$work/"
  (cd "$work" && "$prefix/bin/$1" < "$src/tests/examples/$2/input" > out)
  local status=$?
  [ "$status" = 0 ] || bad "$1 $2.alg: exit status $status"
  cmp -s "$work/out" "$src/tests/examples/$2/$3" || bad "$1 $2.alg: output differs from $3"
  cmp -s "$work/PROG.DMP" "$src/tests/examples/$2/$4" || bad "$1 $2.alg: PROG.DMP differs from $4"
}
run_installed algexec media expected.out expected.dmp
run_installed algexec-lite conta_repita expected-lite.out expected.dmp

# Manual pages: every page renders without warnings, under the names man looks for.
if ! command -v man >/dev/null; then
  bad "man is missing (Debian: man-db; bash tools/setup installs it)"
else
  check_page() {  # FILE HEADING TEXT
    local text warn
    [ -f "$1" ] || { bad "${1#$prefix/} not installed"; return; }
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>"$tmp/warn")
    warn=$(cat "$tmp/warn")
    [ -z "$warn" ] || bad "${1#$prefix/}: $warn"
    grep -q "^$2" <<<"$text" || bad "${1#$prefix/}: no section $2"
    grep -qF "$3" <<<"$text" || bad "${1#$prefix/}: does not name $3"
  }
  pages="algexec algexec-lite"
  [ -x "$build/alg" ] && pages+=" alg"
  for page in $pages; do
    check_page "$prefix/share/man/man1/$page.1" "EXIT STATUS" "$doc/guia.html"
    check_page "$prefix/share/man/pt_BR/man1/$page.1" "CÓDIGO DE SAÍDA" "$doc/guia.html"
  done
  # man finds the page by name under the prefix (the Portuguese one needs a pt_BR locale)
  LC_ALL=C.UTF-8 MANWIDTH=80 man -M "$prefix/share/man" algexec 2>/dev/null | grep -q '^NAME' \
    || bad "man -M PREFIX/share/man algexec does not find the English page"
fi
[ "$fail" = 0 ] && echo "installation checked under $prefix"
exit $fail
