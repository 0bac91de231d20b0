# Turns the message table into a C++ source: cmake -DIN=table.tsv -DOUT=file.cpp -P this
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}" "namespace alg {\nextern const unsigned char kBuiltinMessages[];\nconst unsigned char kBuiltinMessages[] = {${bytes}0};\n}\n")
