#!/bin/bash
# Avaliação de um exercício do algexec no Virtual Programming Lab do Moodle.
#
# Ponha este arquivo e os casos do exercício (NOME.entrada, NOME.saida, NOME.saida2...,
# NOME.caso; docs/casos.md) nos "arquivos de execução" da atividade. Na avaliação, o VPL roda
# este script na pasta com os arquivos do aluno; ele prepara `vpl_execution`, que o VPL roda em
# seguida e cuja saída ele lê: linhas "Comment :=>>" (o relatório de alg corrige, linha por
# linha) e uma linha "Grade :=>>" com a nota, na escala da atividade (VPL_GRADEMAX).
#
# ALG: o comando alg (padrão: o do PATH). OPCOES: opções de alg corrige (por exemplo
# OPCOES="--flexivel --tempo 2"), aqui ou no ambiente.
ALG=${ALG:-alg}
OPCOES=${OPCOES:-}

[ -f vpl_environment.sh ] && . ./vpl_environment.sh
max=${VPL_GRADEMAX:-10}

# Os casos chegam soltos na pasta: vão para casos/.
mkdir -p casos
for f in *.entrada *.saida *.saida[0-9]* *.caso; do
  [ -f "$f" ] && mv -- "$f" casos/
done

programs=()
for f in $VPL_SUBFILES; do
  case $f in *.alg|*.ALG) [ -f "$f" ] && programs+=("$f") ;; esac
done
if [ ${#programs[@]} = 0 ]; then
  for f in *.alg *.ALG; do [ -f "$f" ] && programs+=("$f"); done
fi

{
  echo '#!/bin/bash'
  if [ ${#programs[@]} = 0 ]; then
    echo "echo 'Comment :=>>Nenhum programa .alg foi enviado.'"
    echo "echo 'Grade :=>>0'"
  else
    printf '%q corrige --vpl --nota-maxima %q' "$ALG" "$max"
    for o in $OPCOES; do printf ' %q' "$o"; done
    printf ' --'
    printf ' %q' casos "${programs[@]}"
    echo ' < /dev/null 2> corrige.err'
    echo 'status=$?'
    echo 'if [ $status -ge 3 ]; then'
    echo '  echo "Comment :=>>A correção não pôde ser feita (código $status):"'
    echo '  sed "s/^/Comment :=>>/" corrige.err'
    echo 'fi'
  fi
} > vpl_execution
chmod +x vpl_execution
