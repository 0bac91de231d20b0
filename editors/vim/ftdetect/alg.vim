" The algorithms of algexec: a file ending in .alg. The interpreters read the code page 850,
" as the examples are written; a file that is valid UTF-8 is read as UTF-8 (alg reads both).
autocmd BufNewFile,BufRead *.alg setfiletype alg
autocmd BufReadPre *.alg let s:alg_fencs = &fileencodings | set fileencodings=ucs-bom,utf-8,cp850
autocmd BufReadPost *.alg if exists('s:alg_fencs') | let &fileencodings = s:alg_fencs | unlet s:alg_fencs | endif
autocmd BufNewFile *.alg setlocal fileencoding=cp850
