algoritmo senha
declare
  s numerico
fim_declare
repita
  leia s
até que s = 123
fim_algoritmo.
