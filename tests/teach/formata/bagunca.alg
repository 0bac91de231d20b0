algoritmo Notas
{ A média de três notas, escrita às pressas }
declare
n1,n2,n3, media numerico
situacao literal
fim_declare
leia n1,n2,n3
media<-(n1+n2+n3)/3
se media>=7 entao situacao<-"aprovado"
senao
         { ainda dá: recuperação }
situacao <- "em recuperação"
fim_se
     escreva "Média: ",media   { com casas }
escreva situacao
fim_algoritmo.
