algoritmo dois
declare
  a, b numerico
fim_declare
leia a, b,
escreva a + b
fim_algoritmo.
