algoritmo Palavras
declare
fim_sub_rotina, subrotina, e_, _e NUMERICO
Algoritmos, fim_algoritmox, ab, zz, _ real
Contador Numerico
abrax, xorx, ate_quex, fim_se_, leiax LOGICO
Fim_Declare
contador <- 1
CONTADOR <- Contador + 1
fim_sub_rotina <- 2
subrotina <- fim_sub_rotina * 3
e_ <- 4
_e <- e_ - 1
algoritmos <- 10
fim_algoritmox <- 20
ab <- 30
zz <- 40
_ <- 50
abrax <- contador = 2
xorx <- Nao abrax
ate_quex <- abrax e xorx
fim_se_ <- abrax Ou xorx
leiax <- abrax Xor fim_se_
Escreva contador, " ", fim_sub_rotina, " ", subrotina, " ", e_, " ", _e
escreva Algoritmos, " ", FIM_ALGORITMOX, " ", AB, " ", ZZ, " ", _
ESCREVA abrax, xorx, ate_quex, fim_se_, leiax
Fim_Algoritmo.
