#!/usr/bin/env bash
# `alg lsp` under a real client: Neovim's own LSP client, headless, driven by lsp_client.lua,
# which opens programs, asks the server and checks its answers (the client talks to the
# server by pipes; standard input stays /dev/null).
#
# Usage: lsp.sh ALG
set -euo pipefail
alg=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Neovim's own files (state, shada, logs) stay in the working folder.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache
export ALG_LSP_TEST_ALG=$alg ALG_LSP_TEST_DIR=$work
status=0
nvim --headless --clean -u NONE -i NONE -n -c "luafile $here/lsp_client.lua" >"$work/out" 2>&1 || status=$?
cat "$work/out"
if [ "$status" -ne 0 ]; then
  echo "lsp: the client's checks failed (status $status)" >&2
  exit 1
fi
grep -q '^lsp: all checks passed$' "$work/out" || { echo "lsp: the client did not finish its checks" >&2; exit 1; }
