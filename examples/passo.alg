ALGORITMO PASSOS
{ La‡os PARA com passo fracion rio e com passo negativo }
DECLARE
X NUMERICO
FIM_DECLARE
ESCREVA "x e x ao quadrado:"
PARA X DE 0 ATE 1 PASSO 0.25
  ESCREVA X, "   ", X * X
FIM_PARA
ESCREVA "Contagem regressiva:"
PARA X DE 3 ATE 1 PASSO -0.5
  ESCREVA X
FIM_PARA
ESCREVA "Depois do la‡o X vale ", X
FIM_ALGORITMO.
