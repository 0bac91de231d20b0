ALGORITMO OLA
# programa de teste
ESCREVA "oi"
FIM_ALGORITMO.
