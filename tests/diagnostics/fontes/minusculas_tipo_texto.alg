algoritmo nome
declare
  nome string
fim_declare
leia nome
fim_algoritmo.
