algoritmo senha
declare
  senha numerico
fim_declare
repita
  escreva "senha: "
  leia senha
ate que senha = 1234
escreva "ok"
fim_algoritmo.
