ALGORITMO
DECLARE
A NUMERICO
FIM_DECLARE
A <- 1                                                                                                                                                                                                                                                          + 5 isto se perde
ESCREVA A
FIM_ALGORITMO.
