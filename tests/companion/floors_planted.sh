#!/usr/bin/env bash
# Proves that floors.sh fails on each kind of fault: in a copy of companion/ (beside empty
# folders named as those of src/), one fault is planted at a time and the check must fail
# with its own line; the untouched copy must pass.
#
# Usage: floors_planted.sh TOP
set -euo pipefail
top=$1
check=$(dirname "$0")/floors.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fresh() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/src"
  cp -r "$top/companion" "$scratch/tree/"
  for d in "$top"/src/*/; do mkdir "$scratch/tree/src/$(basename "$d")"; done
}

fresh
if ! bash "$check" "$scratch/tree" >"$scratch/out" 2>&1; then
  echo "floors_planted: the untouched copy fails:" >&2
  cat "$scratch/out" >&2
  exit 1
fi

# Each row: the file that gets the line, the line, and what the check must say.
faults=(
  'base/encoding.cpp|#include "common/messages.h"|base/ includes "common/messages.h" from common/, a floor above it'
  'diag/entry.cpp|#include "session/session.h"|diag/ includes "session/session.h" from session/, a floor above it'
  'common/messages.cpp|  #  include "teach/board.h"|common/ includes "teach/board.h" from teach/, a floor above it'
  'session/session.cpp|#include "teach/recording.h"|session/ includes "teach/recording.h" from teach/, a floor above it'
  'teach/board.cpp|#include "alg/anything.h"|teach/ includes "alg/anything.h" from alg/, a floor above it'
  'diag/scan.h|#include "../common/explain.h"|"../common/explain.h" is neither in a room of companion/ nor in src/'
  'common/explain.h|#include "explain_parts.h"|"explain_parts.h" names no folder'
  'extra/new.cpp|#include "base/encoding.h"|companion/extra/: a folder that the floor list'
  'loose.cpp|#include "base/encoding.h"|companion/loose.cpp: a file of companion/ outside every room'
)
failed=0
for row in "${faults[@]}"; do
  IFS='|' read -r file line says <<<"$row"
  fresh
  mkdir -p "$(dirname "$scratch/tree/companion/$file")"
  printf '%s\n' "$line" >>"$scratch/tree/companion/$file"
  status=0
  bash "$check" "$scratch/tree" >"$scratch/out" 2>&1 || status=$?
  if [ "$status" -ne 1 ] || ! grep -qF -- "$says" "$scratch/out"; then
    echo "floors_planted: $file + '$line': status $status, expected 1 and: $says" >&2
    cat "$scratch/out" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "floors_planted: ${#faults[@]} planted faults, each one caught"
exit "$failed"
