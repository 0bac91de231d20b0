algoritmo media
declare
  nota1, nota2, media numerico
fim_declare
leia nota1, nota2
media <- (nota1 + nota) / 2
escreva media
fim_algoritmo.
