ALGORITMO Comentarios { cabecalho }
DECLARE (* declaracoes *)
A NUMERICO { fecha com *}
T LITERAL (* fecha com chave }
FIM_DECLARE
A <- 1 (* dois asteriscos **) + 2 { estrela solta * ) ainda *) + 4
A <- A + { a { b } 100
A <- A + (*) ainda comentario *) 1000
A <- A + 1 (* estrela no fim *
) A <- 0 *)
(* linha so de comentario *)
	  { linha com brancos antes }   
ESCREVA A,
{ continua } " x",
   (* continua *) " y"
{ varias
linhas }
	 
A <-A	-1
ESCREVA A, "(*", "{"
FIM_ALGORITMO.
