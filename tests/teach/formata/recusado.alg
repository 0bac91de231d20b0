algoritmo errado
declare
x numerico
fim_declare
x<-"texto"
fim_algoritmo.
