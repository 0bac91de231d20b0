algoritmo t
declare
  a, b, e numerico
fim_declare
fim_algoritmo.
