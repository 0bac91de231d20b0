ALGORITMO CALCULADORA
{ Um menu que se repete at‚ a op‡Æo 0, com REPITA e INTERROMPA }
DECLARE
OPCAO, A, B NUMERICO
FIM_DECLARE
REPITA
  ESCREVA "1 - somar   2 - multiplicar   0 - sair"
  LEIA OPCAO
  SE OPCAO = 0 ENTAO
    INTERROMPA
  FIM_SE
  SE (OPCAO = 1) OU (OPCAO = 2) ENTAO
    ESCREVA "Dois n£meros:"
    LEIA A, B
    SE OPCAO = 1 ENTAO
      ESCREVA A, " + ", B, " = ", A + B
    SENAO
      ESCREVA A, " x ", B, " = ", A * B
    FIM_SE
  SENAO
    ESCREVA "Op‡Æo inv lida"
  FIM_SE
FIM_REPITA
ESCREVA "At‚ logo!"
FIM_ALGORITMO.
