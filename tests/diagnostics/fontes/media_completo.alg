algoritmo media
declare
  nota1, nota2, media numerico
  nome literal
fim_declare
escreva "Nome: "
leia nome
escreva "Nota 1: "
leia nota1
escreva "Nota 2: "
leia nota2
media <- (nota1 + nota2) / 2
se media >= 7 entao
  escreva nome, " aprovado com ", media
senao
  se media >= 5 entao
    escreva nome, " em recuperação"
  senao
    escreva nome, " reprovado"
  fim_se
fim_algoritmo.
