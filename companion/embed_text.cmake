# Writes a C++ source that holds the text file INPUT as the constant teach::NAME.
file(READ "${INPUT}" content)
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}: do not edit.\nnamespace teach {\nextern const char* const ${NAME};\nconst char* const ${NAME} = R\"ALGTEXT(${content})ALGTEXT\";\n}\n")
