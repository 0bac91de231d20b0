ALGORITMO CONTA
{ Para o algexec-lite, que n∆o tem PARA nem ENQUANTO:
  o contador Ç feito Ö m∆o com REPITA ... ATE_QUE }
DECLARE
I, N, SOMA NUMERICO
FIM_DECLARE
ESCREVA "Somar de 1 atÇ:"
LEIA N
SOMA <- 0
I <- 1
REPITA
  SOMA <- SOMA + I
  I <- I + 1
ATE_QUE I > N
ESCREVA "Soma de 1 a ", N, ": ", SOMA
FIM_ALGORITMO.
