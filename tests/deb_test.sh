#!/usr/bin/env bash
# Builds the Debian package with cpack, installs it with dpkg into an empty root and uses what
# it installed: the package is named algexec_<version>_amd64.deb, dpkg lists its files, the
# installed algexec and alg run an installed example copied into a folder of the user's, the
# manual pages and alg --guia name the installed guide; the editors' files are in place (the
# VS Code extension when the build packaged it).
# Usage: deb_test.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$1 src=$(cd "$2" && pwd) version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "$*"; fail=1; }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" > "$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"; exit 1
fi
deb=$tmp/pkg/algexec_${version}_amd64.deb
[ -f "$deb" ] || { ls "$tmp/pkg"; echo "no package algexec_${version}_amd64.deb"; exit 1; }

# An empty root with an empty package database. The libraries alg needs are the machine's, so
# the dependencies (checked by apt on a real installation) are not looked for in this root.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
if ! dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" > "$tmp/dpkg.log" 2>&1; then
  cat "$tmp/dpkg.log"; exit 1
fi
dpkg --root="$root" -s algexec 2>/dev/null | grep -qx 'Status: install ok installed' || bad "dpkg does not list algexec as installed"
listed=$(dpkg --root="$root" -L algexec 2>/dev/null)
for f in /usr/bin/algexec /usr/bin/algexec-lite /usr/bin/alg /usr/share/man/man1/alg.1 \
         /usr/share/man/pt_BR/man1/algexec.1 /usr/share/doc/algexec/guia.html \
         /usr/share/doc/algexec/guia.md /usr/share/doc/algexec/mensagens.tsv \
         /usr/share/doc/algexec/examples/media.alg /usr/share/vim/vimfiles/syntax/alg.vim \
         /usr/share/vim/vimfiles/ftdetect/alg.vim /usr/share/nano/alg.nanorc \
         $([ -f "$build/editors/algexec.vsix" ] && echo /usr/share/algexec/algexec.vsix); do
  grep -qx "$f" <<<"$listed" || bad "the package does not install $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libedit2' <<<"$depends" || bad "the package does not depend on libedit2: $depends"

# The installed example, copied into a folder of the user's, through algexec and through alg.
work=$tmp/work
mkdir -p "$work"
cp "$root/usr/share/doc/algexec/examples/media.alg" "$work/"
(cd "$work" && "$root/usr/bin/algexec" < "$src/tests/examples/media/input" > out)
cmp -s "$work/out" "$src/tests/examples/media/expected.out" || bad "installed algexec: media.alg output differs"
cmp -s "$work/PROG.DMP" "$src/tests/examples/media/expected.dmp" || bad "installed algexec: PROG.DMP differs"
rm -f "$work/PROG.DMP"
(cd "$work" && tail -n +2 "$src/tests/examples/media/input" | LC_ALL=C.UTF-8 "$root/usr/bin/alg" media.alg > alg.out 2>&1)
status=$?
[ "$status" = 0 ] || bad "installed alg media.alg: exit status $status"
[ -s "$work/PROG.DMP" ] || bad "installed alg media.alg wrote no PROG.DMP"
grep -q 'Média: ' "$work/alg.out" || bad "installed alg media.alg: no UTF-8 line 'Média: ' in $(cat "$work/alg.out")"

shown=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/alg" --guia)
[ "$shown" = "$root/usr/share/doc/algexec/guia.html" ] || bad "installed alg --guia printed '$shown'"
grep -q '/usr/share/doc/algexec/guia.html' "$root/usr/share/man/man1/algexec.1" || bad "algexec.1 does not name /usr/share/doc/algexec/guia.html"
[ "$fail" = 0 ] && echo "package $(basename "$deb") installed and used under $root"
exit $fail
