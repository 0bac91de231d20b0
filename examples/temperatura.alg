ALGORITMO TEMPERATURA
{ Tabela de convers∆o de graus Celsius para Fahrenheit }
DECLARE
C, F NUMERICO
FIM_DECLARE
ESCREVA "Celsius  Fahrenheit"
C <- -10
ENQUANTO C <= 40
  F <- C * 9 / 5 + 32
  ESCREVA C, "  ", F
  C <- C + 10
FIM_ENQUANTO
FIM_ALGORITMO.
