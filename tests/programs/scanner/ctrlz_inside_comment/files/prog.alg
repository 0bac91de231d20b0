ALGORITMO { comentario}
FIM_ALGORITMO.
