algoritmo conta
declare
  i numerico
fim_declare
para i de 1 ate 3 faça
  escreva i
fim_para
fim_algoritmo.
