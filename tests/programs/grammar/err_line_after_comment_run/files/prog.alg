ALGORITMO
ESCREVA 1 +
{ comentario
de duas linhas }
   (* outro *)

FIM_ALGORITMO.
