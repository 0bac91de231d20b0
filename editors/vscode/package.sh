#!/usr/bin/env bash
# Packages the extension as OUT/algexec.vsix with vsce, from a staging folder OUT/vscode: the
# extension's files, the grammars the build generated (OUT/*.tmLanguage.json) and the
# packages it needs when it runs (the production dependencies of node_modules, installed here
# by `npm ci`). The version is the project's.
# Usage: package.sh OUT VERSION
set -euo pipefail
exec </dev/null
here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$1" && pwd) version=$2
case "$version" in *.*.*) ;; *) version=$version.0 ;; esac
stage=$out/vscode
rm -rf "$stage"
mkdir -p "$stage/syntaxes" "$stage/node_modules"
cp "$here/package.json" "$here/extension.js" "$here/language-configuration.json" "$here/README.md" \
   "$here/.vscodeignore" "$stage/"
cp "$out/alg.tmLanguage.json" "$out/alg-reduzido.tmLanguage.json" "$stage/syntaxes/"
(cd "$here" && npm ls --omit=dev --parseable --all --loglevel=error) | while read -r dir; do
  [ "$dir" = "$here" ] && continue
  rel=${dir#"$here"/node_modules/}
  mkdir -p "$stage/node_modules/$(dirname "$rel")"
  cp -R "$dir" "$stage/node_modules/$rel"
done
node -e '
  const fs = require("fs"), file = process.argv[1];
  const p = JSON.parse(fs.readFileSync(file, "utf8"));
  p.version = process.argv[2];
  delete p.devDependencies;
  fs.writeFileSync(file, JSON.stringify(p, null, 2) + "\n");' "$stage/package.json" "$version"
cd "$stage"
node "$here/node_modules/@vscode/vsce/vsce" package --allow-missing-repository \
  --skip-license --out "$out/algexec.vsix" > "$out/vsce.log" 2>&1 || { cat "$out/vsce.log" >&2; exit 1; }
