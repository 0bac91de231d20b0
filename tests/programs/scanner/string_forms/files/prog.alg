ALGORITMO
DECLARE
S LITERAL
FIM_DECLARE
ESCREVA "a""b", "|", """a", "|", """"""
ESCREVA "\x4A\x4a\xg1|\q\\|\\x41|a\"
ESCREVA "\"""
ESCREVA "x\by\rz\nw"
ESCREVA "fim\x7", "nada\x"
S <- "um
dois
ESCREVA "
ESCREVA S
ESCREVA "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
FIM_ALGORITMO.
