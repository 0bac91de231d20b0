ALGORITMO SOMA_MAIOR
DECLARE
A, B NUMERICO
FIM_DECLARE
{ Soma e maior: versão com acentos no comentário, salva em UTF-8 }
LEIA A, B
ESCREVA "Soma: ", A + B
SE A > B ENTAO
  ESCREVA "Maior: ", A
SENAO
  ESCREVA "Maior: ", B
FIM_SE
FIM_ALGORITMO.
