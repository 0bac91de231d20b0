algoritmo conta
declare
 i numerico
fim_declare
i <- 1
enquanto i <= 5
   escreva i
   i <- i + 1

fim_algoritmo.
