#!/usr/bin/env bash
# The generated vim syntax under Debian's vim, run without a terminal: the installed layout
# (ftdetect and syntax in one folder of the runtime path) detects an example as filetype alg,
# read in code page 850, and the syntax groups at chosen places are the expected ones, in the
# full dialect and with g:alg_reduzido (the reduced dialect's free words are names there).
# Usage: vim_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$(cd "$2" && pwd)
command -v vim >/dev/null || { echo "vim is missing (Debian: vim-nox; bash tools/setup installs it)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/rtp/syntax" "$tmp/rtp/ftdetect"
cp "$build/editors/vim/syntax/alg.vim" "$tmp/rtp/syntax/" || exit 1
cp "$src/editors/vim/ftdetect/alg.vim" "$tmp/rtp/ftdetect/" || exit 1
cp "$src/examples/mdc.alg" "$src/examples/passo.alg" "$tmp/"
# Lower case words, a comment over two lines, a text with a doubled quote and an unused word.
printf '%s\n' 'se log <- 1 { um' 'leia } leia x' 'escreva "a""b", fim_para' > "$tmp/minusculas.alg"

# file, dialect (full or lite), line, the text, which of its occurrences on the line, the group
# expected on its first character ("-": none, a name).
cat > "$tmp/cases" <<'CASES'
mdc.alg	full	1	ALGORITMO	1	algPalavra
mdc.alg	full	2	divisor	1	algComentario
mdc.alg	full	3	resto	1	algComentario
mdc.alg	full	3	*)	1	algComentario
mdc.alg	full	4	DECLARE	1	algPalavra
mdc.alg	full	5	NUMERICO	1	algTipo
mdc.alg	full	5	A	1	-
mdc.alg	full	7	REPITA	1	algComando
mdc.alg	full	8	Dois	1	algTexto
mdc.alg	full	10	ATE_QUE	1	algComando
mdc.alg	full	10	>	1	algOperador
mdc.alg	full	10	0	1	algNumero
mdc.alg	full	10	E (B	1	algOperadorPalavra
mdc.alg	full	11	<-	1	algAtribuicao
mdc.alg	full	13	ENQUANTO	1	algComando
mdc.alg	full	13	<>	1	algOperador
mdc.alg	full	14	ENTAO	1	algPalavra
mdc.alg	full	19	FIM_ENQUANTO	1	algComando
mdc.alg	full	20	,	1	algPontuacao
mdc.alg	lite	13	ENQUANTO	1	algReservadaSemUso
mdc.alg	lite	7	REPITA	1	algComando
passo.alg	full	7	PARA	1	algComando
passo.alg	full	7	DE	1	algPalavra
passo.alg	full	7	ATE	1	algPalavra
passo.alg	full	7	PASSO	1	algPalavra
passo.alg	full	7	0.25	1	algNumero
passo.alg	full	7	5	1	algNumero
passo.alg	full	9	FIM_PARA	1	algComando
passo.alg	lite	7	PARA	1	-
passo.alg	lite	7	DE	1	algPalavra
passo.alg	lite	7	ATE	1	-
passo.alg	lite	7	PASSO	1	-
passo.alg	lite	9	FIM_PARA	1	-
passo.alg	lite	8	ESCREVA	1	algComando
minusculas.alg	full	1	se	1	algComando
minusculas.alg	full	1	log	1	algReservadaSemUso
minusculas.alg	full	1	um	1	algComentario
minusculas.alg	full	2	leia	1	algComentario
minusculas.alg	full	2	leia	2	algComando
minusculas.alg	full	3	""	1	algEscape
minusculas.alg	full	3	b	1	algTexto
minusculas.alg	full	3	fim_para	1	algComando
minusculas.alg	lite	3	fim_para	1	-
CASES

cat > "$tmp/probe.vim" <<'VIM'
" For each case: open the file in its dialect, find the text and write the group found there.
let s:out = []
for s:case in readfile('cases')
  let [s:file, s:dialect, s:line, s:text, s:nth, s:want] = split(s:case, "\t")
  " A fresh buffer each time, its syntax loaded by the detection in the dialect asked for.
  silent! %bwipeout!
  let g:alg_reduzido = s:dialect ==# 'lite'
  execute 'silent edit ' . s:file
  let s:col = -1
  for s:i in range(str2nr(s:nth))
    let s:col = stridx(getline(str2nr(s:line)), s:text, s:col + 1)
  endfor
  if s:col < 0
    call add(s:out, s:case . "\tno such text")
    continue
  endif
  let s:got = synIDattr(synID(str2nr(s:line), s:col + 1, 1), 'name')
  call add(s:out, join([s:file, s:dialect, s:line, s:text, s:nth, s:got ==# '' ? '-' : s:got], "\t"))
endfor
silent! %bwipeout!
silent edit mdc.alg
call add(s:out, 'filetype ' . &filetype . ' fileencoding ' . &fileencoding)
call writefile(s:out, 'found')
qall!
VIM

(cd "$tmp" && vim -Nu NONE -i NONE -n -es \
  -c 'set runtimepath^=rtp' -c 'filetype on' -c 'syntax on' -S probe.vim) </dev/null >"$tmp/vim.log" 2>&1
[ -f "$tmp/found" ] || { echo "vim wrote no result:"; cat "$tmp/vim.log"; exit 1; }
{ cat "$tmp/cases"; echo "filetype alg fileencoding cp850"; } > "$tmp/expected"
if ! diff "$tmp/expected" "$tmp/found"; then
  echo "vim: the syntax groups above differ (< expected, > found)"
  exit 1
fi
echo "vim: $(wc -l < "$tmp/cases") places and the detection of an example as expected"
