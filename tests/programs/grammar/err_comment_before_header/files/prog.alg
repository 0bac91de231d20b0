{ primeira
linha }
ALGORITMO
FIM_ALGORITMO.
