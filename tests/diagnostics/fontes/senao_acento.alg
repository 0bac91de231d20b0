algoritmo teste
declare
  x numerico
fim_declare
leia x
se x > 0 entao
  escreva "sim"
senão
  escreva "nao"
fim_se
fim_algoritmo.
