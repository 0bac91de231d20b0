// The run-time errors: the division by zero with the values that made it, the overflow, the
// input that ended, the memory that ran out.
#include "diag/analysis.h"
#include "diag/vocabulary.h"

namespace diag {

std::optional<Diagnosis> Analysis::RunTime() const {
  const long line = e_.linha;
  std::string values;
  for (const EventVariable& v : e_.variaveis) {
    if (!values.empty()) values += ", ";
    // A number of many digits is told by its size: its digits say nothing.
    std::string shown = v.tipo == "literal" ? "\"" + v.valor + "\"" : v.valor;
    if (v.tipo == "numerico" && v.valor.size() > 24)
      shown = "um número de " + std::to_string(v.valor.find('.') == std::string::npos ? v.valor.size() : v.valor.find('.')) +
              " algarismos";
    values += v.nome + " = " + shown;
  }
  Params p = {{"linha", std::to_string(line)}, {"comando", e_.comando}, {"valores", values}};
  // The column: where the command's own text stands in the line.
  auto column_of = [&](std::string_view what) -> long {
    std::vector<std::string> cps = CodePoints(Line(line));
    std::string up;
    for (const auto& c : cps) up += c.size() == 1 ? Upper(c) : std::string("\x01");
    std::size_t at = up.find(Upper(what));
    return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
  };
  if (e_.numero == 200) {
    // The divisor that was zero.
    std::string zero;
    for (const EventVariable& v : e_.variaveis)
      if (v.tipo == "numerico" && v.valor == "0") {
        std::string cmd = Upper(e_.comando);
        std::size_t at = cmd.find("/ " + Upper(v.nome));
        if (at != std::string::npos || zero.empty()) zero = v.nome;
      }
    // Without a variable that held 0, the divisor is what follows the last "/" of the command.
    std::string divisor = zero;
    if (divisor.empty()) {
      std::size_t slash = e_.comando.rfind("/ ");
      if (slash != std::string::npos) divisor = e_.comando.substr(slash + 2);
      std::size_t comma = divisor.find(", ");
      if (comma != std::string::npos) divisor.resize(comma);
    }
    const bool constant = divisor.empty() || divisor.find_first_not_of("0123456789.") == std::string::npos;
    p.push_back({"divisor", divisor});
    if (!zero.empty()) p[2].second = zero + " = 0";
    if (constant) return Make("divisao_por_constante", line, column_of("/"), p);
    long col = zero.empty() ? column_of("/") : column_of("/ " + zero);
    if (col == 0) col = column_of("/");
    return Make(values.empty() ? "divisao_zero_sem_valores" : "divisao_zero", line, col, p);
  }
  if (e_.numero == 205) return Make("estouro", line, column_of(e_.comando), p);
  if (e_.numero == 100) return Make("entrada_acabou", line, column_of(e_.comando), p);
  if (e_.numero == 203) return Make("memoria_esgotada", line, column_of(e_.comando), p);
  return std::nullopt;
}

}  // namespace diag
