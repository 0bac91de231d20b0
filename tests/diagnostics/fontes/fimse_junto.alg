algoritmo teste
declare
  x numerico
fim_declare
leia x
se x > 10 entao
  escreva "grande"
fimse
fim_algoritmo.
