ALGORITMO MAIOR
{ O maior de trˆs n£meros: cada compara‡Æo entre parˆnteses }
DECLARE
A, B, C, M NUMERICO
FIM_DECLARE
ESCREVA "Trˆs n£meros:"
LEIA A, B, C
SE (A >= B) E (A >= C) ENTAO
  M <- A
SENAO
  SE B >= C ENTAO
    M <- B
  SENAO
    M <- C
  FIM_SE
FIM_SE
ESCREVA "O maior ‚ ", M
FIM_ALGORITMO.
