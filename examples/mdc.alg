ALGORITMO MDC
(* M ximo divisor comum pelo m‚todo de Euclides, com subtra‡äes:
   a linguagem nÆo tem resto da divisÆo *)
DECLARE
A, B, X, Y NUMERICO
FIM_DECLARE
REPITA
  ESCREVA "Dois n£meros inteiros positivos:"
  LEIA A, B
ATE_QUE (A > 0) E (B > 0)
X <- A
Y <- B
ENQUANTO X <> Y
  SE X > Y ENTAO
    X <- X - Y
  SENAO
    Y <- Y - X
  FIM_SE
FIM_ENQUANTO
ESCREVA "mdc(", A, ", ", B, ") = ", X
FIM_ALGORITMO.
