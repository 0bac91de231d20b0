ALGORITMO TEXTO
{ Textos: juntar com +, comparar, cortar na capacidade }
DECLARE
NOME LITERAL[12]
OUTRO, LINHA LITERAL
I NUMERICO
FIM_DECLARE
ESCREVA "Seu nome (at‚ 12 letras ficam):"
LEIA NOME
ESCREVA "Ol , ", NOME, "!"
ESCREVA "Outro nome:"
LEIA OUTRO
SE NOME = OUTRO ENTAO
  ESCREVA "Os nomes sÆo iguais."
SENAO
  SE NOME < OUTRO ENTAO
    ESCREVA NOME, " vem antes de ", OUTRO
  SENAO
    ESCREVA OUTRO, " vem antes de ", NOME
  FIM_SE
FIM_SE
{ uma linha de asteriscos: LINHA come‡a vazia }
I <- 0
REPITA
  LINHA <- LINHA + "*"
  I <- I + 1
ATE_QUE I = 20
ESCREVA LINHA
ESCREVA "Ela disse: ""bom dia"""
FIM_ALGORITMO.
