#!/usr/bin/env bash
# The teachers' tools end to end: `alg corrige` on a class of a dozen programs, `alg arvore`
# on the dumps of program cases, `alg mesa` on example programs.
# Usage: teach.sh ALG corrige|arvore|mesa   (the interpreters stand beside ALG)
set -u
alg=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
part=$2
here=$(cd "$(dirname "$0")" && pwd)
algexec=$(dirname "$alg")/algexec
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
same() {  # same WHAT EXPECTED_FILE ACTUAL_FILE
  cmp -s "$2" "$3" || { fail "$1 differs from $(basename "$2"):"; diff "$2" "$3" | head -20; }
}

corrige() {
  cp -a "$here/turma" "$work/turma"
  cd "$work/turma" || exit 1
  local limits=(--tempo 1 --limite-saida 64K)

  # The exact report, its CSV, and exit status 1 for a class with failures.
  "$alg" corrige "${limits[@]}" --csv out.csv --html out.html casos programas/*.alg > out.txt 2> err.txt
  [ $? = 1 ] || fail "corrige: exit status $?, expected 1"
  same "corrige report" "$here/turma/relatorio.txt" out.txt
  same "corrige CSV" "$here/turma/relatorio.csv" out.csv
  [ -s err.txt ] && fail "corrige wrote on standard error: $(head -3 err.txt)"

  # The page: one row per program, one column per case, one opening diff per failed run,
  # and nothing fetched from elsewhere.
  [ "$(grep -o '<tr class="[a-z]*"><th>programas/[^<]*</th><td class="nota">' out.html | wc -l)" = 12 ] || fail "HTML: not one row per program"
  grep -q '<th>programas/maior_errado.alg</th><td class="nota">6,67</td>' out.html || fail "HTML: no grade column"
  [ "$(grep -o '<th>c[123]</th>' out.html | wc -l)" = 3 ] || fail "HTML: not one column per case"
  [ "$(grep -o '<td class="ok">ok</td>' out.html | wc -l)" = 11 ] || fail "HTML: not one cell per passed run"
  [ "$(grep -o '<td class="falha"><details>' out.html | wc -l)" = 25 ] || fail "HTML: not one diff per failed run"
  grep -q 'esperado: &quot;Maior: 3&quot;' out.html || fail "HTML: the diff of maior_errado is missing"
  grep -q 'obtido:   &quot;Maior: <mark>2</mark>&quot;' out.html || fail "HTML: the first differing character is not marked"
  grep -Eqi '<script|<link|src=|https?:' out.html && fail "HTML: the page is not self-contained"

  # Flexible comparison: prompt marks, trailing blanks and letter case do not count.
  "$alg" corrige "${limits[@]}" --flexivel casos programas/maiusculas.alg programas/certo.alg > flex.txt
  [ $? = 0 ] || { fail "corrige --flexivel: exit status, expected 0"; cat flex.txt; }

  # The expected outputs made by the teacher's solution give the same report.
  mkdir model && cp casos/*.entrada model/ && mkdir model/c3 && cp casos/c3/input model/c3/
  "$alg" corrige "${limits[@]}" --modelo programas/certo.alg model programas/*.alg > model.txt
  same "corrige --modelo report" "$here/turma/relatorio.txt" model.txt
  # A solution that does not run through is no model.
  "$alg" corrige --modelo programas/rejeitado.alg model programas/certo.alg > /dev/null 2> bad.txt
  [ $? = 3 ] || fail "corrige with a rejected model: exit status, expected 3"
  grep -q 'rejeitado' bad.txt || fail "corrige with a rejected model: no reason given"

  # Shards merged give the whole report.
  for k in 1 2 3; do
    "$alg" corrige "${limits[@]}" --parte $k/3 --csv part$k.csv casos programas/*.alg > /dev/null
  done
  [ "$(cat part1.csv part2.csv part3.csv | grep -c '^programas/')" = 36 ] || fail "shards: not every run once"
  "$alg" corrige --juntar --csv joined.csv part1.csv part2.csv part3.csv > joined.txt
  [ $? = 1 ] || fail "corrige --juntar: exit status, expected 1"
  same "merged shards' CSV" "$here/turma/relatorio.csv" joined.csv
  same "merged shards' report" "$here/turma/relatorio.txt" joined.txt

  # The reduced dialect: its own closing lines are not part of the output; ENQUANTO is refused.
  mkdir lite && cp casos/c1.* casos/c2.* lite/
  "$alg" corrige --lite lite programas/certo.alg programas/laco.alg > lite.txt
  [ $? = 1 ] || fail "corrige --lite: exit status, expected 1"
  printf '%s\n' "programas/certo.alg (nota 10): ok" \
    "programas/laco.alg (nota 0): rejeitado: Erro na linha 6: erro de sintaxe em, ou antes de \`ENQUANTO'." \
    "Resumo: 1 de 2 programas passaram em todos os casos; 2 de 4 execuções corretas." \
    "Notas de 0 a 10: média 5; de 0 a 2: 1, de 2 a 4: 0, de 4 a 6: 0, de 6 a 8: 0, de 8 a 10: 1." > lite.want
  same "corrige --lite report" lite.want lite.txt

  # Accented texts: a UTF-8 source and a code page 850 one both write the UTF-8 .saida.
  mkdir acentos && : > acentos/ola.entrada && printf 'Olá, você\n' > acentos/ola.saida
  printf 'ALGORITMO OLA\nESCREVA "Olá, você"\nFIM_ALGORITMO.\n' > utf8.alg
  iconv -f UTF-8 -t CP850 utf8.alg > cp850.alg
  "$alg" corrige acentos utf8.alg cp850.alg > acentos.txt || { fail "corrige of accented texts"; cat acentos.txt; }

  # A run stopped by the time limit shows the lines it wrote before the stop.
  printf 'ALGORITMO L\nDECLARE\nI NUMERICO\nFIM_DECLARE\nESCREVA "linha um"\nESCREVA "linha dois"\nI <- 0\nENQUANTO I = I\n  I <- I + 1\nFIM_ENQUANTO\nFIM_ALGORITMO.\n' > sem_fim.alg
  "$alg" corrige --tempo 1,5 acentos sem_fim.alg > sem_fim.txt
  grep -q 'tempo esgotado' sem_fim.txt && grep -q '"linha um"' sem_fim.txt && grep -q '"linha dois"' sem_fim.txt ||
    fail "a timed-out run does not show what it wrote: $(cat sem_fim.txt)"

  # Exit status 0 when all pass, 3 when the checker cannot run.
  "$alg" corrige casos programas/certo.alg programas/certo_utf8.alg > /dev/null || fail "corrige: all pass, not 0"
  "$alg" corrige nenhuma programas/certo.alg > /dev/null 2>&1
  [ $? = 3 ] || fail "corrige without cases: exit status, expected 3"
  mkdir vazio && "$alg" corrige --juntar vazio/x.csv > /dev/null 2>&1
  [ $? = 3 ] || fail "corrige --juntar of a missing report: exit status, expected 3"
  "$alg" corrige --parte 4/3 casos programas/certo.alg > /dev/null 2>&1
  [ $? = 3 ] || fail "corrige --parte 4/3: exit status, expected 3"
}

# Matching rules, weights, several accepted outputs, per-case limits and messages, hand-written
# expected files, the model's outputs saved, and the machine-read reports.
corrige_regras() {
  cp -a "$here/regras" "$work/regras"
  cd "$work/regras" || exit 1
  "$alg" corrige --tempo 3 --json r.json --junit r.xml casos programas/*.alg > out.txt 2> err.txt
  [ $? = 1 ] || fail "rules: exit status, expected 1"
  same "rules report" "$here/regras/relatorio.txt" out.txt
  [ -s err.txt ] && fail "rules: wrote on standard error: $(head -3 err.txt)"
  python3 - r.json r.xml <<'PY' || fail "rules: the JSON or JUnit report is not what it should be"
import json, sys, xml.etree.ElementTree as ET
j = json.load(open(sys.argv[1]))
assert j["versao"] == 1 and j["nota_maxima"] == 10 and j["exercicio"] == "regras" and not j["parcial"], j
import re
assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", j["data"]), j["data"]
grades = {p["programa"]: p["nota"] for p in j["programas"]}
assert grades == {"programas/certo.alg": 10, "programas/lento.alg": 8.57, "programas/sem_acento.alg": 0.29}, grades
frase = [c for p in j["programas"] for c in p["casos"] if p["programa"].endswith("sem_acento.alg") and c["caso"] == "frase"][0]
assert frase["credito"] == 0.2 and frase["mensagem"].startswith("Escreva"), frase
assert j["resumo"]["distribuicao"] == [1, 0, 0, 0, 2] and j["resumo"]["corretas"] == 11, j["resumo"]
root = ET.parse(sys.argv[2]).getroot()
cases = root.findall("./testsuite/testcase")
assert len(cases) == 18 and len(root.findall("./testsuite/testcase/failure")) == 7, len(cases)
assert root.get("tests") == "18" and root.get("failures") == "7" and root.get("errors") == "0"
assert {c.get("classname") for c in cases} == {"programas/certo", "programas/lento", "programas/sem_acento"}
assert all(float(c.get("time")) >= 0 for c in cases) and float(root.get("time")) > 0.5  # lento spends 1 s of CPU
assert all(s.get("errors") == "0" and s.get("time") for s in root.findall("./testsuite"))
PY

  # A hand-written expected file: without any mark the marks of the output do not count; with
  # one, every mark counts. Each row: the .saida of the case, the verdict of certo.alg.
  mkdir maos && printf '7\n8\n9\n' > maos/c.entrada
  while IFS='|' read -r saida verdict; do
    printf '%b\n' "$saida" > maos/c.saida
    "$alg" corrige maos programas/certo.alg > maos.txt
    grep -q "^programas/certo.alg (nota [0-9]*): $verdict" maos.txt || fail "hand-written '$saida': not $verdict: $(head -3 maos.txt)"
  done <<'TABLE'
Média: 8|ok
«?»«?»«?»Média: 8|ok
?␈?␈?␈Média: 8|ok
?\b?\b?\bMédia: 8|ok
«?»Média: 8|falhou
Media: 8|falhou
Média: 8.0|falhou
TABLE

  # --gravar-saidas writes the model's outputs, marks as «?»; they grade like the hand-written ones.
  mkdir gravadas && cp casos/*.entrada casos/*.caso gravadas/
  "$alg" corrige --modelo programas/certo.alg --gravar-saidas gravadas 2> err.txt
  [ $? = 0 ] || fail "--gravar-saidas: exit status $?: $(cat err.txt)"
  [ "$(cat gravadas/n1.saida)" = '«?»«?»«?»Média: 8' ] || fail "--gravar-saidas: n1.saida is $(cat gravadas/n1.saida)"
  [ "$(ls gravadas/*.saida | wc -l)" = 5 ] || fail "--gravar-saidas: not one file per case but the regex one"
  grep -q 'o caso formato compara por expressão regular' err.txt || fail "--gravar-saidas: the regex case not named"
  cp casos/formato.saida gravadas/
  "$alg" corrige gravadas programas/certo.alg > /dev/null || fail "--gravar-saidas: the model fails its own outputs"
  "$alg" corrige gravadas programas/sem_acento.alg > /dev/null && fail "--gravar-saidas: a wrong program passes"

  # Settings a teacher mistyped stop the correction, naming the file and the line.
  printf 'peso: 1\nregra: numerus 0,1\n' > casos/n1.caso
  "$alg" corrige casos programas/certo.alg > /dev/null 2> err.txt
  [ $? = 3 ] && grep -q 'n1.caso, linha 2: regra desconhecida: numerus 0,1' err.txt || fail "bad settings: $(cat err.txt)"
  rm casos/n1.caso
  # --nota-maxima sets the scale.
  "$alg" corrige --nota-maxima 100 casos programas/lento.alg | grep -q '^programas/lento.alg (nota 85,71): ' ||
    fail "--nota-maxima 100: not the grade on that scale"
}

# A hostile class: escape sequences, bell and bytes that are not UTF-8 in file names, case names
# and outputs; names that a spreadsheet would run as formulas. No report passes a control byte
# on; no CSV cell starts a formula.
corrige_hostil() {
  mkdir -p "$work/hostil/casos" && cd "$work/hostil" || exit 1
  esc=$'\e' bel=$'\a'
  printf '1\n' > casos/@SUM\(A1\).entrada && printf 'ok\n' > casos/@SUM\(A1\).saida
  printf '1\n' > "casos/${esc}[5mpisca.entrada" && printf 'ok\n' > "casos/${esc}[5mpisca.saida"
  printf "mensagem: -2+3 ${esc}[31m\\n" > casos/@SUM\(A1\).caso
  prog() { printf 'ALGORITMO H\nDECLARE\nX NUMERICO\nFIM_DECLARE\nLEIA X\nESCREVA "%s"\nFIM_ALGORITMO.\n' "$1"; }
  prog "a${esc}[2J${esc}]0;titulo${bel}b" > '=HYPERLINK("x","y").alg'
  prog ok > "${esc}]0;janela${bel}${esc}[31mvermelho.alg"
  prog "+${esc}[1mnegrito" > $'\xff\xfe-nome.alg'
  prog ok > '-menos.alg'
  "$alg" corrige --csv r.csv --html r.html --json r.json --junit r.xml -- casos *.alg > r.txt 2> err.txt
  [ $? = 1 ] || fail "hostile class: exit status, expected 1"
  "$alg" corrige --vpl -- casos *.alg > r.vpl
  "$alg" corrige --feedback retorno --notas notas.csv --resumo resumo.html -- casos *.alg > /dev/null
  [ "$(ls retorno | wc -l)" = 4 ] || fail "hostile class: not one feedback file per program: $(ls retorno)"
  for f in r.txt r.csv r.html r.json r.xml r.vpl err.txt notas.csv resumo.html retorno/*; do
    LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n\t' < "$f") && fail "hostile class: a control byte in $f"
    iconv -f UTF-8 -t UTF-8 "$f" > /dev/null 2>&1 || fail "hostile class: $f is not UTF-8"
  done
  # CSV and JSON write a backslash as \\ (in CSV so that a line end can be \n).
  for f in r.txt r.csv r.html r.json r.xml r.vpl; do
    b='\\'
    case $f in *.csv|*.json) b='\\\\' ;; esac
    grep -q "${b}x1b\[2J${b}x1b\]0;titulo${b}x07b" $f || fail "hostile class: the output's escapes are not shown in $f"
    [ $f = r.json ] && continue  # the JSON holds the names themselves (below)
    grep -q "${b}x1b\]0;janela${b}x07${b}x1b\[31mvermelho.alg" $f || fail "hostile class: the name's escapes are not shown in $f"
    grep -q "${b}xff${b}xfe-nome.alg" $f || fail "hostile class: the bytes that are not UTF-8 are not shown in $f"
  done
  python3 - r.csv r.json r.xml notas.csv <<'PY' || fail "hostile class: the CSV, JSON or JUnit report is not safe"
import csv, json, sys, xml.etree.ElementTree as ET
for f in sys.argv[4:]:
    assert not [c for r in csv.reader(open(f, encoding="utf-8")) for c in r if c[:1] in ("=", "+", "-", "@")], f
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8")))
assert all(len(r) == len(rows[0]) for r in rows), "records of different lengths"
bad = [c for r in rows for c in r if c[:1] in ("=", "+", "-", "@")]
assert not bad, bad
assert any(c.startswith("'=HYPERLINK") for r in rows for c in r)
assert any(c.startswith("'@SUM(A1)") for r in rows for c in r)
assert any(c.startswith("'-2+3") for r in rows for c in r)
j = json.load(open(sys.argv[2], encoding="utf-8"))
# The JSON names the files as they are: JSON escapes only, a byte outside UTF-8 as \udcXX.
import os
names = {os.fsencode(p["programa"]) for p in j["programas"]}
assert names == set(os.fsencode(n) for n in os.listdir(".") if n.endswith(".alg")), names
cases = {c["caso"] for p in j["programas"] for c in p["casos"]}
assert cases == {"@SUM(A1)", "\x1b[5mpisca"}, cases
assert round(j["resumo"]["media"], 2) == j["resumo"]["media"]
ET.parse(sys.argv[3])
PY
  # What --juntar reads back is what was written: the same report again.
  "$alg" corrige --juntar --csv again.csv r.csv > again.txt
  same "hostile class read back (CSV)" r.csv again.csv
  same "hostile class read back (report)" r.txt again.txt
  grep -q '<script\|javascript:' r.html && fail "hostile class: a script in the page"
}

# The platforms: the evaluation script run as the virtual programming lab runs it, parts run in
# parallel as a CI matrix or a cluster's array jobs run them and joined, Ctrl-C.
corrige_plataformas() {
  cp -a "$here/turma" "$work/turma"
  cd "$work/turma" || exit 1

  # The lab's evaluation: the execution files (the script, the cases and the teacher's own
  # solucao.alg) and the student's files in one folder, the environment file the lab writes
  # (each submitted name in VPL_SUBFILE0, VPL_SUBFILE1..., or one per line in VPL_SUBFILES),
  # vpl_evaluate.sh, then ./vpl_execution, whose output is read. maior_errado.alg passes c2 and
  # fails c1: 50 of 100, where the mean with the solution would be 75; c2 is hidden. Each row:
  # the folder, the program sent first, the submitted names (| between them; the first is that
  # program, the others certo.alg), how the names are given (VPL_SUBFILEn; VPL_SUBFILES one per
  # line, or separated by blanks), PROGRAMA, the grade line, a comment line that must be there.
  vpl() {  # vpl FOLDER PROGRAM NAMES HOW PROGRAMA: runs the lab's two steps in FOLDER
    local dir=$1 first=$2 how=$4 i=0 f
    IFS='|' read -r -a names <<< "$3"
    mkdir -p "$dir" && cp "$here/../../tools/vpl/vpl_evaluate.sh" casos/c1.* casos/c2.* "$dir/" &&
      cp programas/certo.alg "$dir/solucao.alg"
    printf 'oculto: sim\n' > "$dir/c2.caso"
    { echo '#!/bin/bash'; echo 'export VPL_GRADEMIN=0'; echo 'export VPL_GRADEMAX=100'
      [ -n "$5" ] && printf 'export PROGRAMA=%q\n' "$5"
      if [ "$how" = list ]; then printf 'export VPL_SUBFILES=%q\n' "$(printf '%s\n' "${names[@]}")"
      elif [ "$how" = words ]; then printf 'export VPL_SUBFILES=%q\n' "${names[*]}"
      else for f in "${names[@]}"; do printf 'export VPL_SUBFILE%d=%q\n' $i "$f"; i=$((i + 1)); done; fi
    } > "$dir/vpl_environment.sh"
    for f in "${names[@]}"; do
      if [ "$f" = "${names[0]}" ]; then cp "programas/$first.alg" "$dir/$f"; else cp programas/certo.alg "$dir/$f"; fi
    done
    (cd "$dir" && ALG=$alg bash vpl_evaluate.sh < /dev/null > eval.txt 2>&1 && ./vpl_execution < /dev/null > run.txt 2> run.err) ||
      fail "vpl $dir: the script failed: $(cat "$dir/eval.txt")"
  }
  while IFS=';' read -r dir first names how programa grade comment; do
    vpl "$dir" "$first" "$names" "$how" "$programa"
    run=$dir/run.txt
    grep -v '^Comment :=>>' "$run" | grep -v '^Grade :=>>' > "$dir/other.txt"
    [ -s "$dir/other.txt" ] && fail "vpl $dir: lines the lab does not read: $(cat "$dir/other.txt")"
    [ "$(grep -c '^Grade :=>>' "$run")" = 1 ] && grep -qxF "Grade :=>>$grade" "$run" ||
      fail "vpl $dir: not the one grade $grade: $(grep Grade "$run")"
    grep -qxF "Comment :=>>$comment" "$run" || fail "vpl $dir: no comment '$comment' in: $(cat "$run")"
    grep -q 'solucao\|Resumo:\|Notas de\|Soma: 6\|Maior: 7' "$run" &&
      fail "vpl $dir: the teacher's file, a class line or the hidden case's output shown: $(cat "$run")"
  done <<'TABLE'
vpl_espaco;maior_errado;meu programa.alg;files;;50.00;-meu programa.alg: nota 50 de 100
vpl_aspas;maior_errado;it's "x".alg;files;;50.00;-it's "x".alg: nota 50 de 100
vpl_acento;maior_errado;média da ação.alg;list;;50.00;-média da ação.alg: nota 50 de 100
vpl_caso;maior_errado;meu programa.alg|extra.entrada|extra.saida;files;;50.00;Falhou em 1 de 2 casos.
vpl_dois;maior_errado;meu programa.alg|outro.alg;files;;0;Foram enviados 2 programas .alg; envie um só.
vpl_escolhido;maior_errado;meu programa.alg|outro.alg;list;meu programa.alg;50.00;-c1: saída diferente
vpl_nenhum;maior_errado;leia-me.txt;files;;0;Nenhum programa .alg foi enviado.
vpl_oculto;soma_errada;soma errada.alg;files;;0.00;-c2 (caso oculto): saída diferente
vpl_brancos;maior_errado;meu.alg|outro.alg;words;meu.alg;50.00;-meu.alg: nota 50 de 100
TABLE
  # The hidden case that failed is named and said hidden, right after its title.
  grep -A1 -xF 'Comment :=>>-c2 (caso oculto): saída diferente' vpl_oculto/run.txt | tail -1 |
    grep -qxF 'Comment :=>>Caso oculto: a entrada e a saída esperada não são mostradas.' ||
    fail "vpl: the hidden case is not said hidden: $(cat vpl_oculto/run.txt)"
  # The difference is preformatted, so the caret stands under the first differing character.
  python3 - vpl_espaco/run.txt <<'PY' || fail "vpl: the difference is not preformatted with its caret aligned: $(cat vpl_espaco/run.txt)"
import sys
pre = [l[len("Comment :=>>>"):] for l in open(sys.argv[1], encoding="utf-8").read().split("\n") if l.startswith("Comment :=>>>")]
want = next(l for l in pre if "esperado:" in l)
got = next(l for l in pre if "obtido:" in l)
caret = pre[pre.index(got) + 1]
assert caret.strip() == "^", pre
first = next(i for i, (a, b) in enumerate(zip(want, got)) if a != b and i > want.index('"'))
assert caret.index("^") == first and got[first] == "2", (caret, got)
PY
  # A program's output cannot start a line of its own (a forged grade).
  mkdir vpl_forja && cp "$here/../../tools/vpl/vpl_evaluate.sh" casos/c1.* vpl_forja/
  printf 'export VPL_SUBFILE0=f.alg\n' > vpl_forja/vpl_environment.sh
  printf 'ALGORITMO F\nESCREVA "x"\nESCREVA "Grade :=>>100"\nFIM_ALGORITMO.\n' > vpl_forja/f.alg
  (cd vpl_forja && ALG=$alg bash vpl_evaluate.sh && ./vpl_execution > run.txt < /dev/null)
  [ "$(grep -c '^Grade' vpl_forja/run.txt)" = 1 ] && grep -qx 'Grade :=>>0.00' vpl_forja/run.txt ||
    fail "vpl: a program forged its grade: $(grep Grade vpl_forja/run.txt)"

  # Four parts at once, each given its index as array jobs and CI matrices give it (0-based
  # here, as most do), then joined: the report of one single run.
  "$alg" corrige --tempo 1 --limite-saida 64K --csv whole.csv casos programas/*.alg > whole.txt
  for index in 0 1 2 3; do
    (JOB_INDEX=$index; "$alg" corrige --tempo 1 --limite-saida 64K --parte $((JOB_INDEX + 1))/4 \
       --csv parte$((JOB_INDEX + 1)).csv casos programas/*.alg > /dev/null < /dev/null) &
  done
  wait
  "$alg" corrige --juntar --csv joined.csv parte3.csv parte1.csv parte4.csv parte2.csv > joined.txt
  same "four parallel parts joined (CSV)" whole.csv joined.csv
  same "four parallel parts joined (report)" whole.txt joined.txt
  # A missing or repeated part is named.
  "$alg" corrige --juntar parte1.csv parte2.csv parte4.csv > /dev/null 2> err.txt
  [ $? = 3 ] && grep -q 'falta a parte 3 de 4' err.txt || fail "--juntar of a missing part: $(cat err.txt)"
  "$alg" corrige --juntar parte1.csv parte2.csv parte2.csv parte3.csv parte4.csv > /dev/null 2> err.txt
  [ $? = 3 ] && grep -q 'a parte 2 de 4 aparece duas vezes: parte2.csv e parte2.csv' err.txt ||
    fail "--juntar of a repeated part: $(cat err.txt)"
  "$alg" corrige --juntar parte1.csv whole.csv > /dev/null 2> err.txt
  [ $? = 3 ] && grep -q 'whole.csv é de outra correção' err.txt || fail "--juntar of another correction: $(cat err.txt)"
  # A part with no programs still says which part it is.
  "$alg" corrige --parte 2/2 --csv vazia.csv casos programas/certo.alg > /dev/null
  "$alg" corrige --parte 1/2 --csv cheia.csv casos programas/certo.alg > /dev/null
  "$alg" corrige --juntar cheia.csv vazia.csv | grep -q '^programas/certo.alg (nota 10): ok' ||
    fail "--juntar with a part without programs"

  # Ctrl-C: the report of what finished, marked as partial; status 130.
  mkdir tmp
  TMPDIR=$work/turma/tmp "$alg" corrige --processos 1 --tempo 60 --csv parcial.csv --notas notas.csv casos programas/certo.alg \
    programas/laco.alg < /dev/null > parcial.txt 2> err.txt &
  pid=$!
  # One run at a time: once the copy of laco.alg is in a run's folder, certo.alg's three are done.
  for i in $(seq 100); do compgen -G "tmp/alg-corrige-*/r*/laco.alg" > /dev/null && break; sleep 0.1; done
  sleep 0.2
  kill -INT $pid
  wait $pid
  status=$?
  [ $status = 130 ] || fail "Ctrl-C: exit status $status, expected 130"
  grep -q '^Relatório parcial: a correção foi interrompida; 3 de 6 execuções foram feitas.$' parcial.txt ||
    fail "Ctrl-C: no partial report: $(cat parcial.txt)"
  grep -q '^programas/certo.alg (nota 10): ok$' parcial.txt || fail "Ctrl-C: the finished runs are not reported"
  [ "$(grep -c '^programas/certo.alg,.*,1/1,sim,' parcial-parcial.csv)" = 3 ] ||
    fail "Ctrl-C: the partial CSV does not hold the finished runs, marked partial"
  [ -e parcial.csv ] && fail "Ctrl-C: the partial CSV took the report's own name"
  # Grades of a correction cut short are not handed out.
  [ -e notas.csv ] && fail "Ctrl-C: the gradebook of a partial correction was written"
  grep -q 'não foram gravados' err.txt || fail "Ctrl-C: not said that the students' files were not written: $(cat err.txt)"
}

# What is handed to each student and what the teacher keeps: hidden cases (in NOME.caso and in
# a case folder's `caso`), the feedback files, the gradebook export, the class's mistakes.
corrige_alunos() {
  cp -a "$here/turma" "$work/turma"
  cd "$work/turma" || exit 1
  printf 'oculto: sim\n' > casos/c2.caso
  printf 'oculto: sim\n' > casos/c3/caso
  # Screen text that looks like an interpreter's report is not a mistake: the channel says.
  printf 'ALGORITMO F\nESCREVA "Runtime error 200 at 0x00000000"\nESCREVA "Erro na linha 3: Tipos incompatíveis"\nFIM_ALGORITMO.\n' > programas/finge.alg
  "$alg" corrige --tempo 1 --limite-saida 64K --json r.json --feedback retorno --notas notas.csv --resumo resumo.txt \
    casos programas/*.alg > r.txt 2> err.txt
  [ $? = 1 ] || fail "students: exit status, expected 1"
  [ -s err.txt ] && fail "students: wrote on standard error: $(cat err.txt)"
  # The teacher's reports show the hidden cases whole.
  grep -A3 '^  c2: saída diferente' r.txt | grep -q 'esperado: "«?»«?»Soma: 6"' ||
    fail "students: the class report hides a hidden case from the teacher: $(cat r.txt)"
  # Each feedback file: the grade, every case's verdict, the differences of the visible cases,
  # the hidden ones only named. Each row: the file, a line it holds.
  [ "$(ls retorno | wc -l)" = 13 ] || fail "feedback: not one file per student: $(ls retorno)"
  while IFS='|' read -r file line; do
    grep -qxF -- "$line" "retorno/$file" || fail "feedback $file: no line '$line' in: $(cat "retorno/$file")"
  done <<'TABLE'
soma_errada.txt|Nota: 0 de 10
soma_errada.txt|Falhou em 3 de 3 casos.
soma_errada.txt|c1: saída diferente
soma_errada.txt|    esperado: "«?»«?»Soma: 5"
soma_errada.txt|c2 (caso oculto): saída diferente
soma_errada.txt|c3 (caso oculto): saída diferente
soma_errada.txt|  Caso oculto: a entrada e a saída esperada não são mostradas.
maior_errado.txt|Nota: 6,67 de 10
maior_errado.txt|c2 (caso oculto): ok
certo.txt|Passou em todos os 3 casos.
tipos.txt|  Erro na linha 6: Tipos incompatíveis em, ou antes de `ENTAO'.
TABLE
  for f in retorno/*.txt; do
    grep -q 'Soma: 6\|Maior: 7\|Soma: 8\|Maior: 4\|Arquivo a ser aberto' "$f" && fail "feedback $f shows a hidden case: $(cat "$f")"
  done
  # The gradebook: one row per student, the grades of the class report.
  python3 - notas.csv r.json <<'PY' || fail "gradebook: not one row per student with the report's grade: $(cat notas.csv)"
import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8")))
assert list(rows[0].keys()) == ["aluno", "programa", "nota", "nota_maxima", "comentario"], rows[0].keys()
grades = {p["programa"]: p["nota"] for p in json.load(open(sys.argv[2], encoding="utf-8"))["programas"]}
assert {r["programa"]: float(r["nota"]) for r in rows} == grades, rows
assert len({r["aluno"] for r in rows}) == len(rows) == 13 and all(r["nota_maxima"] == "10" for r in rows)
r = next(r for r in rows if r["aluno"] == "maior_errado")
assert r["nota"] == "6.67" and r["comentario"] == "Falhou em 1 de 3 casos: c1 (saída diferente).", r
PY
  # The class's mistakes: each reading and run-time error once, counted by programs (divide.alg
  # fails its three cases with one error), with an example; the cases that failed most.
  for line in '  Tipos incompatíveis: em 1 programa' '    exemplo: programas/tipos.alg, linha 6: SE A + B > 0 ENTAO' \
    '  Erro de sintaxe: em 1 programa' '  Erro de execução 200: em 1 programa' \
    '    exemplo: programas/divide.alg, linha 7: ESCREVA "Maior: ", (A + B) / (A - A)' \
    '  Erro de execução 100: em 1 programa' '    exemplo: programas/le_demais.alg, linha 5: LEIA A, B, C' \
    '  c1: falhou em 10 de 13 programas (erro de execução 2, rejeitado 2, saída diferente 4, saída grande demais 1, tempo esgotado 1)'; do
    grep -qxF -- "$line" resumo.txt || fail "mistakes: no line '$line' in: $(cat resumo.txt)"
  done
  [ "$(grep -c 'em [0-9]* programa' resumo.txt)" = 4 ] || fail "mistakes: not four errors: $(cat resumo.txt)"
  grep -q finge resumo.txt && fail "mistakes: a program's screen text taken for an error: $(cat resumo.txt)"
  # Named .html, the summary is a page; a student's name from the folder when file names repeat.
  mkdir -p alunos/ana alunos/bia && cp programas/certo.alg alunos/ana/ex.alg && cp programas/tipos.alg alunos/bia/ex.alg
  "$alg" corrige --resumo resumo.html --notas n2.csv --feedback r2 casos alunos/*/ex.alg > /dev/null
  head -1 resumo.html | grep -qx '<!DOCTYPE html>' && grep -q '<li><b>Tipos incompatíveis: em 1 programa</b>' resumo.html ||
    fail "mistakes: not an HTML page: $(head -5 resumo.html)"
  [ "$(cut -d, -f1 n2.csv | tr '\n' ' ')" = "aluno ana bia " ] && [ -f r2/ana.txt ] && [ -f r2/bia.txt ] ||
    fail "students named by folder: $(cat n2.csv; ls r2)"
  # The CSV reports keep neither the hidden cases nor the channel: no feedback from --juntar;
  # the gradebook of parts joined is that of one correction.
  "$alg" corrige --tempo 1 --limite-saida 64K --csv r.csv casos programas/*.alg > /dev/null
  "$alg" corrige --juntar --notas juntas.csv r.csv > /dev/null
  same "gradebook of joined parts" notas.csv juntas.csv
  "$alg" corrige --juntar --feedback r3 r.csv > /dev/null 2> err.txt
  [ $? = 3 ] && grep -q 'não valem com --juntar' err.txt || fail "--juntar --feedback: $(cat err.txt)"
}

# The checker's own faults and hostile machines: nothing left behind, no report lost, no
# verdict charged to a student for the checker's failure.
corrige_falhas() {
  cp -a "$here/turma" "$work/turma"
  cd "$work/turma" || exit 1
  mkdir tmp
  runs_in_tmp() {  # how many processes work in a folder below tmp/
    local n=0 p
    for p in /proc/[0-9]*; do
      case "$(readlink "$p/cwd" 2>/dev/null)" in "$work/turma/tmp/"*) n=$((n + 1)) ;; esac
    done
    echo $n
  }
  wait_for() {  # wait_for COMMAND...: up to 5 s until it succeeds
    local i
    for i in $(seq 50); do "$@" && return 0; sleep 0.1; done
    return 1
  }
  running() { [ "$(runs_in_tmp)" -gt 0 ]; }
  none_running() { [ "$(runs_in_tmp)" = 0 ]; }

  # Killed outright, the checker takes its runs with it; the next start removes its folder.
  for sig in KILL QUIT; do
    TMPDIR=$work/turma/tmp "$alg" corrige --tempo 60 casos programas/laco.alg < /dev/null > /dev/null 2>&1 &
    pid=$!
    wait_for running || fail "SIG$sig: no run started"
    kill -$sig $pid
    wait $pid 2> /dev/null
    wait_for none_running || fail "SIG$sig: $(runs_in_tmp) interpreter(s) left running"
    TMPDIR=$work/turma/tmp "$alg" corrige casos programas/certo.alg < /dev/null > /dev/null ||
      fail "SIG$sig: the next correction failed"
    left=$(ls tmp)
    [ -z "$left" ] || fail "SIG$sig: folders left after the next start: $left"
  done

  # A failure of the machinery is the checker's: status 3 and its cause, no student verdict.
  # The dump cannot be written (file size limit below a dump's size).
  (ulimit -f 2; TMPDIR=$work/turma/tmp exec "$alg" corrige casos programas/certo.alg < /dev/null > out.txt 2> err.txt)
  [ $? = 3 ] || fail "dump write fault: exit status $?, expected 3"
  grep -q 'pasta temporária' err.txt || fail "dump write fault: cause not named: $(cat err.txt)"
  [ -s out.txt ] && fail "dump write fault: a verdict was written: $(head -3 out.txt)"
  # The program's copy cannot be written (a source above the limit).
  { cat programas/certo.alg; head -c 5000 /dev/zero | tr '\0' ' '; } > grande.alg
  (ulimit -f 4; TMPDIR=$work/turma/tmp exec "$alg" corrige casos grande.alg < /dev/null > out.txt 2> err.txt)
  [ $? = 3 ] && grep -q 'pasta temporária' err.txt || fail "full temporary folder: not status 3 naming it: $(cat err.txt)"
  # An interpreter that cannot be started.
  mkdir bin && cp "$alg" bin/alg && printf 'not a program\n' > bin/algexec && chmod +x bin/algexec
  bin/alg corrige casos programas/certo.alg < /dev/null > out.txt 2> err.txt
  [ $? = 3 ] && grep -q 'não foi possível iniciar o interpretador' err.txt ||
    fail "interpreter that cannot start: not status 3 naming it: $(cat err.txt)"
  [ -s out.txt ] && fail "interpreter that cannot start: a verdict was written"
  # An interpreter that writes the screen of a good run but no event channel: the phases come
  # from the channel alone, so nothing is judged.
  mkdir bin2 && cp "$alg" bin2/alg
  printf '#!/bin/sh\ncat > /dev/null\nprintf "Arquivo a ser aberto: ?\\bLendo...\\nExecutando...\\n?\\b?\\bSoma: 5\\nMaior: 3\\nFazendo dump\\n"\n' > bin2/algexec
  chmod +x bin2/algexec
  bin2/alg corrige casos programas/certo.alg < /dev/null > out.txt 2> err.txt
  [ $? = 3 ] && grep -q 'canal de eventos' err.txt || fail "interpreter without the channel: not status 3 naming it: $(cat err.txt)"
  [ -z "$(ls tmp)" ] || fail "folders left behind: $(ls tmp)"

  # Reports are written whole: a write that fails leaves the earlier report as it was.
  "$alg" corrige --csv whole.csv casos programas/*.alg > /dev/null
  for fmt in csv html; do
    echo earlier > report.$fmt
    (ulimit -f 1; exec "$alg" corrige --juntar --$fmt report.$fmt whole.csv < /dev/null > /dev/null 2> err.txt)
    [ $? = 3 ] || fail "--$fmt on a full disk: exit status $?, expected 3"
    [ "$(cat report.$fmt)" = earlier ] || fail "--$fmt on a full disk: the earlier report was lost"
    [ "$(ls -a | grep -c "^\.report")" = 0 ] || fail "--$fmt on a full disk: a temporary file was left"
  done

  # A file name that holds a line feed cannot forge a line of the report.
  mkdir nomes && cp programas/soma_errada.alg "nomes/x"$'\n'"certo.alg: ok"
  "$alg" corrige casos nomes/* > out.txt
  grep -q '^certo.alg: ok' out.txt && fail "a line feed in a name forged a line: $(cat out.txt)"
  grep -q '^nomes/x\\x0acerto.alg: ok (nota 0): ' out.txt || fail "the name's line feed is not shown: $(cat out.txt)"
}

arvore() {
  cd "$work" || exit 1
  for case in run/example_if:example_if grammar/all_productions:all_productions dump/values_edges:dmp_values_edges; do
    c=${case#*:}
    dump=$here/../programs/${case%%:*}/expected.dmp
    "$alg" arvore --texto "$dump" > $c.txt || fail "arvore --texto $c: exit status"
    same "arvore --texto $c" "$here/arvore/$c.txt" $c.txt
    # The picture holds every routine and every variable name of the dump.
    cp "$dump" PROG.DMP
    [ "$("$alg" arvore)" = arvore.svg ] || fail "arvore: the picture's name was not printed"
    grep -q '<svg' arvore.svg || fail "arvore $c: no SVG written"
    names=$(iconv -f CP850 -t UTF-8 "$dump" | tr -d '\r' |
            sed -n 's/^ *Rotina \(.\+\)$/\1/p; s/^ *Variável \(.\+\)$/\1/p' | sort -u)
    for n in $names; do grep -q ">[^<]*\b$n\b" arvore.svg || fail "arvore $c: $n is not in the picture"; done
  done
  # Text values that hold line ends, quotes and CR LF of their own.
  mkdir textos && cp "$here/arvore/textos.alg" textos/
  (cd textos && echo textos.alg | "$algexec" > /dev/null && "$alg" arvore --texto > ../textos.txt)
  same "arvore --texto of texts with line ends" "$here/arvore/textos.txt" textos.txt

  # Every dump of the program cases is read back (levels that wrap past 252 included), with
  # each of its routines.
  for dump in "$here"/../programs/*/*/expected*.dmp; do
    "$alg" arvore --texto "$dump" > all.txt 2> err.txt || { fail "arvore --texto $dump: $(cat err.txt)"; continue; }
    [ "$(grep -ac '^ *Rotina ' "$dump")" = "$(grep -c 'Rotina ' all.txt)" ] || fail "arvore --texto $dump: routines lost"
  done
  "$alg" arvore -o arvore.png "$here/../programs/run/example_if/expected.dmp" > /dev/null || fail "arvore -o png"
  [ "$(head -c 4 arvore.png | tail -c 3)" = PNG ] || fail "arvore -o png: not a PNG"

  # Anything but a dump is refused, naming the line; without Graphviz the status is 3.
  printf ' Rotina X\r\n ->Comandos\r\n     Comando\r\n     ->Tipo: Salto\r\n' > bad.dmp
  "$alg" arvore --texto bad.dmp > /dev/null 2> err.txt
  [ $? = 1 ] || fail "arvore of a bad dump: exit status, expected 1"
  grep -q 'linha 4: tipo de comando desconhecido: "Salto"' err.txt || fail "arvore: bad line not named: $(cat err.txt)"
  printf ' Rotina X\n' > lf.dmp
  "$alg" arvore --texto lf.dmp > /dev/null 2> err.txt
  [ $? = 1 ] && grep -q 'linha 1: não termina com CR LF' err.txt || fail "arvore: LF line ends not refused"
  PATH=/nonexistent "$alg" arvore "$here/../programs/run/example_if/expected.dmp" > /dev/null 2> err.txt
  [ $? = 3 ] && grep -q graphviz err.txt || fail "arvore without dot: not status 3 with a hint"

  # Control characters in a crafted dump's names, values and bad lines never reach the
  # terminal raw: the text and the error message show them as escapes.
  while IFS='|' read -r what line shown; do
    printf ' Rotina X\r\n ->Vari\xa0veis\r\n     Vari\xa0vel %b\r\n     ->Tipo: Real\r\n     ->Valor: 1\r\n' "$line" > ctl.dmp
    "$alg" arvore --texto ctl.dmp > out.txt 2> err.txt
    grep -qF -- "$shown" out.txt err.txt || fail "arvore, $what: \"$shown\" not shown; got: $(cat -v out.txt err.txt)"
    LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' out.txt err.txt && fail "arvore, $what: a control byte was written raw"
  done <<'EOF_CASES'
a clear-screen name|N\x1b[2J|N\x1b[2J
a title and a bell|T\x1b]0;x\x07|\x1b]0;x\x07
a backspace and a CR|A\x08\x0dB|A\x08\x0dB
EOF_CASES
  printf ' Rotina X\r\n ->Comandos\r\n     Comando\r\n     ->Tipo: \x1b[31mSalto\r\n' > ctl.dmp
  "$alg" arvore --texto ctl.dmp > /dev/null 2> err.txt
  grep -qF 'desconhecido: "\x1b[31mSalto"' err.txt || fail "arvore: the bad line's escape not shown: $(cat -v err.txt)"

  # The dump is read in a stream: a 20 MB dump under a 16 MB address space limit is written
  # whole; below that, where memory runs short it is said with status 3, never an abort.
  mkdir stream && { printf 'ALGORITMO\nDECLARE\nX NUMERICO\nFIM_DECLARE\n'; yes 'X <- X + 1' | head -n 40000
                    printf 'FIM_ALGORITMO.\n'; } > stream/p.alg
  (cd stream && echo p.alg | "$algexec" > /dev/null)
  limit=16000
  [ -n "${ALG_NO_MEMORY_LIMIT:-}" ] && limit=unlimited  # the sanitizers' build
  (ulimit -v $limit; "$alg" arvore --texto stream/PROG.DMP > stream.txt 2> err.txt)
  [ $? = 0 ] || fail "arvore under a memory limit: exit status $?: $(cat err.txt)"
  [ "$(grep -c 'comando .*: Atribuição' stream.txt)" = 40000 ] || fail "arvore under a memory limit: commands lost"
  short=0
  [ -n "${ALG_NO_MEMORY_LIMIT:-}" ] && short=1
  for kb in 6000 7000 8000 9000 10000; do
    [ -n "${ALG_NO_MEMORY_LIMIT:-}" ] && break
    (ulimit -v $kb; "$alg" arvore --texto stream/PROG.DMP > /dev/null 2> err.txt)
    status=$?
    case $status in
      0|127) ;;  # enough memory, or too little to load the program at all
      3) grep -q 'faltou memória' err.txt || fail "arvore at $kb KB: status 3 without the message"; short=1 ;;
      *) fail "arvore at $kb KB: exit status $status: $(head -c 300 err.txt)" ;;
    esac
  done
  [ $short = 1 ] || fail "arvore: no memory limit tried made memory run short"

  # A picture is refused by its size before the dump is read whole: the broken end of this
  # one is never reached.
  { head -c 3000000 stream/PROG.DMP; printf '\r\nnot a dump\n'; } > big.dmp
  "$alg" arvore -o big.svg big.dmp > /dev/null 2> err.txt
  [ $? = 1 ] && grep -q 'mais de 5000 nós' err.txt || fail "arvore: a big picture not refused by its size: $(cat err.txt)"
  [ -e big.svg ] && fail "arvore: a refused picture was written"
}

mesa() {
  for dir in "$here"/mesa/*/; do
    name=$(basename "$dir")
    mkdir -p "$work/$name/mesa" "$work/$name/plain"
    cp "$dir/prog.alg" "$work/$name/mesa/"
    input=$dir/input
    [ -e "$input" ] || input=/dev/null
    want=0
    [ -e "$dir/status" ] && want=$(cat "$dir/status")
    options=()
    [ -e "$dir/options" ] && read -ra options < "$dir/options"
    (cd "$work/$name/mesa" && "$alg" mesa "${options[@]}" prog.alg < "$input" > out.txt 2> err.txt)
    status=$?
    [ "$status" = "$want" ] || fail "mesa $name: exit status $status, expected $want"
    same "mesa $name" "$dir/expected.txt" "$work/$name/mesa/out.txt"
    # The run is that of the interpreter: the same PROG.DMP.
    # algexec reads code page 850: the UTF-8 source and input converted as alg converts them.
    iconv -f UTF-8 -t CP850 "$dir/prog.alg" > "$work/$name/plain/prog.alg"
    (cd "$work/$name/plain" && { echo prog.alg; iconv -f UTF-8 -t CP850 "$input"; } | "$algexec" > /dev/null 2>&1)
    if [ -e "$work/$name/plain/PROG.DMP" ]; then
      same "mesa $name PROG.DMP" "$work/$name/plain/PROG.DMP" "$work/$name/mesa/PROG.DMP"
    fi
  done
  # --csv and --html write the board to files instead of the screen: a column per variable in
  # the order of the declarations, the same rows as the text board.
  cd "$work/completo/mesa" || exit 1
  "$alg" mesa --csv t.csv --html t.html prog.alg < "$here/mesa/completo/input" > out.txt 2>/dev/null
  [ "$(head -1 t.csv)" = "linha,comando,teste,A,B,C,NOME,TEXTO,OK,FIM,saida" ] || fail "mesa --csv: header"
  grep -qx '29,ATE_QUE (A <= 2) OU (A = 0) XOR NAO OK,sim,,,,,,,,' t.csv || fail "mesa --csv: the repeat's last test"
  grep -qx '14,"LEIA A, NOME, OK",,7,,,"""abcde""",,TRUE,,' t.csv || fail "mesa --csv: the values read"
  rows=$(grep -cE '^ +[0-9]+  ' "$here/mesa/completo/expected.txt")
  [ "$(($(wc -l < t.csv) - 1))" = $((rows / 2)) ] || fail "mesa --csv: not the rows of the board"
  [ "$(grep -c '^<tr><td class="num">' t.html)" = $((rows / 2)) ] || fail "mesa --html: not the rows of the board"
  [ "$(grep -o '<th>[^<]*</th>' t.html | tr -d '\n')" = \
    "<th>Linha</th><th>Comando</th><th>Teste</th><th>A</th><th>B</th><th>C</th><th>NOME</th><th>TEXTO</th><th>OK</th><th>FIM</th><th>Saída</th>" ] ||
    fail "mesa --html: the columns"
  grep -q '<td class="comando">ATE_QUE (A &lt;= 2) OU (A = 0) XOR NAO OK</td><td class="sim">sim</td>' t.html ||
    fail "mesa --html: the repeat's last test"
  grep -Eqi '<script|<link|src=|https?:' t.html && fail "mesa --html: the page is not self-contained"
  grep -q 'Linha  Comando' out.txt && fail "mesa --csv: the board was also printed"
  # --largura: the same board in parts of at most N columns.
  "$alg" mesa --largura 60 prog.alg < "$here/mesa/completo/input" > narrow.txt 2>/dev/null
  python3 -c 'import sys; sys.exit(any(len(l.rstrip("\n")) > 60 for l in open(sys.argv[1], encoding="utf-8")))' \
    narrow.txt || fail "mesa --largura 60: a line is wider"
  grep -q '^Parte 3 de ' narrow.txt || fail "mesa --largura 60: not split into more parts"
}

fluxograma() {
  cd "$work" || exit 1
  local flux=$here/fluxograma
  # Every shape and label of a program with every command, in both dialects.
  cp "$flux/todos.alg" "$flux/lite.alg" .
  [ "$("$alg" fluxograma todos.alg)" = todos.svg ] || fail "fluxograma: the drawing's name was not printed"
  python3 "$flux/check_svg.py" todos.svg "$flux/todos.expected" || fail "fluxograma todos.svg"
  "$alg" fluxograma --lite lite.alg -o lite.svg > /dev/null || fail "fluxograma --lite: exit status"
  python3 "$flux/check_svg.py" lite.svg "$flux/lite.expected" || fail "fluxograma --lite lite.svg"
  [ -e PROG.DMP ] && fail "fluxograma ran the program in the current folder (PROG.DMP written)"
  "$alg" fluxograma todos.alg -o todos.png > /dev/null || fail "fluxograma -o png"
  [ "$(head -c 4 todos.png | tail -c 3)" = PNG ] || fail "fluxograma -o png: not a PNG"
  "$alg" fluxograma todos.alg -o todos.txt > /dev/null 2>&1
  [ $? = 3 ] || fail "fluxograma -o .txt: not refused"

  # A program that never ends is drawn all the same: it is not run.
  printf 'ALGORITMO SEMFIM\nDECLARE\nX NUMERICO\nFIM_DECLARE\nENQUANTO X = X\n  X <- X + 1\nFIM_ENQUANTO\nFIM_ALGORITMO.\n' > semfim.alg
  timeout 10 "$alg" fluxograma semfim.alg > /dev/null || fail "fluxograma of an endless loop: exit status $?"
  grep -q '>X = X<' semfim.svg || fail "fluxograma of an endless loop: no test drawn"
  # A rejected program: status 1 and the interpreter's report.
  printf 'ALGORITMO X\nA <- 1\nFIM_ALGORITMO.\n' > recusado.alg
  "$alg" fluxograma recusado.alg > /dev/null 2> err.txt
  [ $? = 1 ] || fail "fluxograma of a rejected program: exit status, expected 1"
  grep -q 'linha 2: Identificador desconhecido' err.txt || fail "fluxograma of a rejected program: no report: $(cat err.txt)"
  [ -e recusado.svg ] && fail "fluxograma of a rejected program wrote a drawing"

  # 300 lines: every command has its shape, and no label line is longer than 28 characters.
  {
    echo "ALGORITMO GRANDE"; echo "DECLARE"; echo "I, S, T NUMERICO"; echo "FIM_DECLARE"
    for k in $(seq 1 37); do
      echo "S <- S + $k * I - T / 2"
      echo "SE S > $k ENTAO"; echo "  T <- T + 1"; echo "SENAO"; echo "  ESCREVA \"passo $k: \", S, \" e \", T"; echo "FIM_SE"
      echo "PARA I DE 1 ATE $k"; echo "FIM_PARA"
    done
    echo "FIM_ALGORITMO."
  } > grande.alg
  [ "$(wc -l < grande.alg)" -ge 300 ] || fail "the large program is shorter than 300 lines"
  "$alg" fluxograma grande.alg > /dev/null || fail "fluxograma of 300 lines: exit status"
  [ "$(grep -c '<g id="c[0-9]*" class="node' grande.svg)" = $((37 * 5)) ] || fail "fluxograma of 300 lines: shapes missing"
  python3 - grande.svg <<'PY' || fail "fluxograma of 300 lines: a label is too long or too small"
import sys, xml.etree.ElementTree as ET
ns = {"s": "http://www.w3.org/2000/svg"}
texts = list(ET.parse(sys.argv[1]).getroot().iterfind(".//s:text", ns))
sys.exit(0 if texts and all(len(t.text or "") <= 28 and float(t.get("font-size")) >= 10 for t in texts) else 1)
PY
  PATH=/nonexistent "$alg" fluxograma todos.alg > /dev/null 2>&1
  [ $? = 3 ] || fail "fluxograma without dot: not status 3"
  PATH=/nonexistent "$alg" fluxograma todos.alg 2>&1 | grep -q 'apt-get install graphviz' || fail "fluxograma without dot: no hint"
}

corrige_semelhanca() {
  cp -a "$here/turma" "$work/turma"
  cd "$work/turma" || exit 1
  local limits=(--tempo 1 --limite-saida 64K)
  # A renamed, reindented and commented copy of certo.alg, and a program written apart.
  sed -e 's/\bA\b/PRIMEIRO/g; s/\bB\b/SEGUNDO/g; s/^  /        /; s/"Soma: "/"Total: "/' \
      -e 's/^LEIA/{ lendo }\nLEIA/' programas/certo.alg > copia.alg
  grep -q PRIMEIRO copia.alg || fail "semelhanca: the copy was not renamed"
  printf 'ALGORITMO OUTRO\nDECLARE\nI, S NUMERICO\nFIM_DECLARE\nS <- 0\nPARA I DE 1 ATE 10\n  S <- S + I * I\nFIM_PARA\nESCREVA S\nFIM_ALGORITMO.\n' > outro.alg

  # Without cases: the report only; 1 when a pair reaches the threshold.
  "$alg" corrige --semelhanca sem.html programas/*.alg copia.alg > out.txt 2> err.txt
  [ $? = 1 ] || fail "semelhanca: exit status $?, expected 1"
  [ -s out.txt ] && fail "semelhanca wrote on standard output: $(head -3 out.txt)"
  [ -s err.txt ] && fail "semelhanca wrote on standard error: $(head -3 err.txt)"
  grep -q '<meta name="viewport"' sem.html || fail "semelhanca: the report has no viewport for a phone"
  for pair in 'programas/certo.alg e copia.alg: 100%' 'programas/certo.alg e programas/certo_cp850.alg: 100%'; do
    grep -qF "<h2>$pair</h2>" sem.html || fail "semelhanca: no pair $pair"
  done
  # The pairs come by similarity, highest first.
  grep -o '<h2>[^<]*: [0-9]*%</h2>' sem.html | sed 's/.*: \([0-9]*\)%.*/\1/' > shares.txt
  sort -rn shares.txt | cmp -s - shares.txt || fail "semelhanca: pairs not sorted: $(tr '\n' ' ' < shares.txt)"
  [ "$(tail -1 shares.txt)" -ge 80 ] || fail "semelhanca: a pair below the threshold is detailed"
  grep -qF 'PRIMEIRO, SEGUNDO NUMERICO' sem.html || fail "semelhanca: the copy's lines are not shown"

  # With cases: the grading is as without the option, and the report is written too.
  "$alg" corrige "${limits[@]}" --semelhanca com.html casos programas/*.alg > out.txt 2> err.txt
  [ $? = 1 ] || fail "semelhanca with cases: exit status $?, expected 1"
  same "semelhanca with cases: report" "$here/turma/relatorio.txt" out.txt
  grep -qF '<h2>programas/certo.alg e programas/certo_cp850.alg: 100%</h2>' com.html ||
    fail "semelhanca with cases: no report of the pairs"

  # Programs written apart: 0, and the closest pairs listed.
  "$alg" corrige --semelhanca longe.html outro.alg programas/certo.alg > out.txt 2> err.txt
  [ $? = 0 ] || fail "semelhanca apart: exit status $?, expected 0"
  grep -q 'Nenhum par chegou a 80%' longe.html || fail "semelhanca apart: $(grep -o '<p>[^<]*</p>' longe.html | head -3)"

  # What cannot be done: 3, with the cause.
  "$alg" corrige --semelhanca x.html --juntar relatorio.csv > out.txt 2> err.txt
  [ $? = 3 ] || fail "semelhanca with --juntar: exit status $?, expected 3"
  "$alg" corrige --semelhanca x.html --csv x.csv programas/*.alg > out.txt 2> err.txt
  [ $? = 3 ] || fail "semelhanca without cases, with --csv: exit status $?, expected 3"
  [ -e x.html ] || [ -e x.csv ] && fail "semelhanca without cases, with --csv: a file was written"
  "$alg" corrige --semelhanca sem_pasta/x.html programas/*.alg > out.txt 2> err.txt
  [ $? = 3 ] || fail "semelhanca into a missing folder: exit status $?, expected 3"
  [ -s err.txt ] || fail "semelhanca into a missing folder: no cause on standard error"
}

case "$part" in
  fluxograma) fluxograma ;;
  corrige) corrige ;;
  corrige_falhas) corrige_falhas ;;
  corrige_regras) corrige_regras ;;
  corrige_hostil) corrige_hostil ;;
  corrige_plataformas) corrige_plataformas ;;
  corrige_alunos) corrige_alunos ;;
  corrige_semelhanca) corrige_semelhanca ;;
  arvore) arvore ;;
  mesa) mesa ;;
  *) echo "unknown part $part"; exit 2 ;;
esac
[ $fails = 0 ] || exit 1
