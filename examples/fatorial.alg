ALGORITMO FATORIAL
{ O fatorial de um n£mero inteiro, com um la‡o ENQUANTO }
DECLARE
N, I, F NUMERICO
FIM_DECLARE
REPITA
  ESCREVA "N£mero inteiro de 0 a 20:"
  LEIA N
ATE_QUE (N >= 0) E (N <= 20)
F <- 1
I <- 2
ENQUANTO I <= N
  F <- F * I
  I <- I + 1
FIM_ENQUANTO
ESCREVA N, "! = ", F
FIM_ALGORITMO.
