// STUB: writes empty tables.
#include <cstdio>
#include <string>
// Takes a dialect name and an output path; any name but "full" yields the Lite definition.
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string d = argv[1];
  FILE* f = std::fopen(argv[2], "w");
  std::fprintf(f, "#include \"parser/tables.h\"\nconst ParseTables k%sTables = {nullptr, 0, nullptr, 0};\n", d == "full" ? "Full" : "Lite");
  std::fclose(f);
  return 0;
}
