algoritmo media
declare
  n1, n2, m numerico
fim_declare
leia n1, n2
m <- (n1 + n2) / 2
se m >= 7 entao
  escreva "aprovado"
senao
  escreva "reprovado"
escreva m
fim_algoritmo.
