ALGORITMO DIRIGIR
{ Leitura de valores l¢gicos: S ou V ‚ verdadeiro, N ou F ‚ falso }
DECLARE
HABILITADO, SOBRIO, PODE LOGICO
FIM_DECLARE
ESCREVA "Tem carteira de motorista?"
LEIA HABILITADO
ESCREVA "Est  sem beber?"
LEIA SOBRIO
PODE <- HABILITADO E SOBRIO
ESCREVA "Pode dirigir: ", PODE
SE NAO PODE ENTAO
  ESCREVA "Chame um t xi."
FIM_SE
FIM_ALGORITMO.
