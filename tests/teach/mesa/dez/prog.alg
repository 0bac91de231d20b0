ALGORITMO DEZ
{ Soma de 1 a 10 e um valor atribuído de novo sem mudar }
DECLARE
I, S, X NUMERICO
FIM_DECLARE
X <- 5
PARA I DE 1 ATE 10 PASSO 3
  S <- S + I * 0.5
FIM_PARA
X <- 5
ESCREVA "S = ", S, " e ", 100 / 8
FIM_ALGORITMO.
