#!/bin/bash
# Avaliação de um exercício do algexec no Virtual Programming Lab do Moodle.
#
# Ponha este arquivo e os casos do exercício (NOME.entrada, NOME.saida, NOME.saida2...,
# NOME.caso; docs/casos.md) nos "arquivos de execução" da atividade. Na avaliação, o VPL roda
# este script na pasta com os arquivos do aluno; ele prepara `vpl_execution`, que o VPL roda em
# seguida e cuja saída ele lê: linhas "Comment :=>>" (os comentários para o aluno: um título
# por caso que falhou, a diferença como texto pré-formatado) e uma linha "Grade :=>>" com a
# nota, na escala da atividade (VPL_GRADEMAX).
#
# Só os arquivos que o aluno enviou são corrigidos (os nomes que o VPL dá em VPL_SUBFILE0,
# VPL_SUBFILE1... ou em VPL_SUBFILES, um por linha), nunca os arquivos de execução (a
# solução da professora, por exemplo). O programa é o único .alg enviado; com mais de um, o
# que PROGRAMA nomeia; sem ele, a nota é 0 e o aluno lê por quê.
#
# ALG: o comando alg (padrão: o do PATH). OPCOES: opções de alg corrige, escritas como na
# linha de comando (OPCOES='--tempo 2 --regra "numeros 0,01"'). PROGRAMA: o nome do arquivo
# que é corrigido quando o aluno envia mais de um .alg. Os três aqui ou no ambiente.
ALG=${ALG:-alg}
OPCOES=${OPCOES:-}
PROGRAMA=${PROGRAMA:-}

[ -f vpl_environment.sh ] && . ./vpl_environment.sh
max=${VPL_GRADEMAX:-10}

# The submitted names, each exactly as given.
submitted=()
for ((i = 0; ; i++)); do
  var=VPL_SUBFILE$i
  [ -n "${!var+x}" ] || break
  submitted+=("${!var}")
done
if [ ${#submitted[@]} = 0 ] && [ -n "${VPL_SUBFILES:-}" ]; then
  # One name per line; a line that names no file is taken as names separated by blanks.
  while IFS= read -r f; do
    if [ -e "$f" ]; then submitted+=("$f")
    elif [ -n "$f" ]; then read -r -a words <<< "$f"; submitted+=("${words[@]}"); fi
  done <<< "$VPL_SUBFILES"
fi
is_submitted() {
  local s
  for s in "${submitted[@]}"; do [ "$s" = "$1" ] && return 0; done
  return 1
}

# The cases arrive loose in the folder: they go to casos/. A file the student sent is never a case.
mkdir -p casos
for f in *.entrada *.saida *.saida[0-9]* *.caso; do
  [ -f "$f" ] && ! is_submitted "$f" && mv -- "$f" casos/
done

programs=()
for f in "${submitted[@]}"; do
  case $f in *.alg|*.ALG) [ -f "$f" ] && programs+=("$f") ;; esac
done
why=
if [ ${#programs[@]} = 0 ]; then
  why='Nenhum programa .alg foi enviado.'
elif [ ${#programs[@]} -gt 1 ]; then
  chosen=
  for f in "${programs[@]}"; do [ -n "$PROGRAMA" ] && [ "$f" = "$PROGRAMA" ] && chosen=$f; done
  if [ -n "$chosen" ]; then
    programs=("$chosen")
  else
    why="Foram enviados ${#programs[@]} programas .alg; envie um só${PROGRAMA:+ (o exercício corrige $PROGRAMA)}."
  fi
fi

eval "opcoes=($OPCOES)"
{
  echo '#!/bin/bash'
  if [ -n "$why" ]; then
    printf 'echo %q\n' "Comment :=>>-A correção não foi feita" "Comment :=>>$why"
    [ ${#programs[@]} -gt 1 ] && for f in "${programs[@]}"; do printf 'echo %q\n' "Comment :=>>>$f"; done
    echo "echo 'Grade :=>>0'"
  else
    printf '%q corrige --vpl --nota-maxima %q' "$ALG" "$max"
    for o in "${opcoes[@]}"; do printf ' %q' "$o"; done
    printf ' --'
    printf ' %q' casos "${programs[@]}"
    echo ' < /dev/null 2> corrige.err'
    echo 'status=$?'
    echo 'if [ $status -ge 3 ]; then'
    echo '  echo "Comment :=>>-A correção não pôde ser feita (código $status)"'
    echo '  sed "s/^/Comment :=>>>/" corrige.err'
    echo 'fi'
  fi
} > vpl_execution
chmod +x vpl_execution
