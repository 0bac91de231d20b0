ALGORITMO Notas
{ A média de três notas, escrita às pressas }
DECLARE
n1, n2, n3, media NUMERICO
situacao LITERAL
FIM_DECLARE
LEIA n1, n2, n3
media <- (n1 + n2 + n3) / 3
SE media >= 7 ENTAO
  situacao <- "aprovado"
SENAO
  { ainda dá: recuperação }
  situacao <- "em recuperação"
FIM_SE
ESCREVA "Média: ", media { com casas }
ESCREVA situacao
FIM_ALGORITMO.
