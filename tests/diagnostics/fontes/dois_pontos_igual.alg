algoritmo conta
declare
  x numerico
fim_declare
x := 10
escreva x
fim_algoritmo.
