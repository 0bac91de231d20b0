algoritmo t
declare
  x numerico
fim_declare
leia x
escreva sqrt(x)
fim_algoritmo.
