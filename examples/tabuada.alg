ALGORITMO TABUADA
{ A tabuada de um n£mero, com um la‡o PARA }
DECLARE
N, I NUMERICO
FIM_DECLARE
ESCREVA "Tabuada de qual n£mero?"
LEIA N
PARA I DE 1 ATE 10
  ESCREVA N, " x ", I, " = ", N * I
FIM_PARA
FIM_ALGORITMO.
