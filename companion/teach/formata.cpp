// `alg formata [--verificar] ARQUIVO...`: lays the programs out in the one style of the
// formatter (companion/format/). A program is formatted only when the interpreter reads it
// without error: a rejected one is left as it is, with a message, so that the formatter never
// changes what the interpreter says about it (the line of an error would move). The formatted
// text is read by the interpreter again before it replaces the file. Each file keeps its
// encoding (code page 850 or UTF-8) and its line ends.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/visible.h"
#include "common/explain.h"
#include "common/interpreter.h"
#include "common/subcommands.h"
#include "format/format.h"
#include "teach/teach_util.h"

namespace {

int Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "alg formata: %s\n", why);
  std::fputs(
      "uso: alg formata [--verificar] ARQUIVO...\n"
      "Arruma o texto de cada programa num só estilo: blocos recuados de dois espaços, um comando\n"
      "por linha, palavras reservadas em maiúsculas, espaços em volta dos operadores; os comentários\n"
      "ficam onde estão, os nomes e os textos como foram escritos. O arquivo é regravado no lugar,\n"
      "na mesma codificação (página de código 850 ou UTF-8) e com os mesmos fins de linha.\n"
      "Um programa com erro na leitura não é mudado: corrija-o primeiro.\n"
      "--verificar não muda nada: diz quais arquivos o formatador mudaria.\n"
      "Saída: 0 pronto (com --verificar: nada a mudar), 1 com --verificar: algum arquivo seria\n"
      "mudado, 2 algum arquivo não pôde ser formatado, 3 o alg não conseguiu rodar o interpretador.\n",
      why == nullptr ? stdout : stderr);
  return why == nullptr ? 0 : 2;
}

enum class Reading { Accepted, Rejected, CannotRun };

// Whether the interpreter of the dialect accepts the program (code page 850).
Reading Read(const std::string& code, formatter::Dialect dialect, std::string& problem) {
  const char* program = dialect == formatter::Dialect::Lite ? "algexec-lite" : "algexec";
  const std::string interpreter = alg::FindInterpreter(program);
  if (interpreter.empty()) {
    problem = std::string("não encontrei o ") + program + " ao lado do alg nem no PATH";
    return Reading::CannotRun;
  }
  std::string channel;
  if (!teach::ReadThroughInterpreter(interpreter, code, "alg-formata", channel, problem)) return Reading::CannotRun;
  return channel.find("\"evento\":\"programa\"") != std::string::npos ? Reading::Accepted : Reading::Rejected;
}

enum Outcome { kSame = 0, kChanged = 1, kFailed = 2, kNoInterpreter = 3 };

Outcome FormatFile(const std::string& path, bool check_only) {
  const std::string shown = ShowControls(path);
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "alg formata: %s: %s; o arquivo não foi mudado.\n", shown.c_str(), why.c_str());
    return kFailed;
  };
  std::optional<std::string> read = teach::ReadWholeFile(path);
  if (!read) return fail("não foi possível ler o arquivo");
  const std::string& original = *read;
  // The encoding as alg reads it: UTF-8 when the text is valid UTF-8 with some character
  // beyond ASCII, code page 850 otherwise.
  const bool utf8 = enc::HasNonAscii(original) && enc::IsValidUtf8(original);
  std::string code = original;
  if (utf8) {
    std::vector<std::size_t> bad;
    code = enc::Utf8ToCp850(original, &bad);
    if (!bad.empty())
      return fail("a linha " + std::to_string(bad.front()) + " tem um caractere que a página de código 850 não tem");
    if (enc::Cp850ToUtf8(code) != original) return fail("o texto não volta igual da página de código 850");
  }
  // The dialect that reads the program: the full language, else the reduced one.
  std::string problem;
  formatter::Dialect dialect = formatter::Dialect::Full;
  Reading r = Read(code, dialect, problem);
  if (r == Reading::Rejected) {
    std::string lite_problem;
    if (Read(code, formatter::Dialect::Lite, lite_problem) == Reading::Accepted) {
      dialect = formatter::Dialect::Lite;
      r = Reading::Accepted;
    }
  }
  if (r == Reading::CannotRun) {
    std::fprintf(stderr, "alg formata: %s\n", problem.c_str());
    return kNoInterpreter;
  }
  if (r == Reading::Rejected)
    return fail("o programa tem erro na leitura (rode-o com o alg para ver qual) e formatá-lo mudaria o que o interpretador diz dele");
  const formatter::Result f = formatter::Format(code, dialect);
  if (!f.ok) return fail(f.line > 0 ? "linha " + std::to_string(f.line) + ": " + f.why : f.why);
  if (f.text == code) return kSame;
  if (Read(f.text, dialect, problem) != Reading::Accepted)
    return fail("falha interna do formatador: o interpretador não aceitaria o programa formatado");
  if (check_only) {
    std::printf("%s: não está formatado\n", shown.c_str());
    return kChanged;
  }
  std::string why;
  if (!teach::ReplaceFile(path, utf8 ? enc::Cp850ToUtf8(f.text) : f.text, why)) return fail(why);
  return kChanged;
}

}  // namespace

int FormataMain(int argc, char** argv) {
  bool check_only = false, options_end = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!options_end && (a == "--ajuda" || a == "--help")) return Usage(nullptr);
    if (!options_end && a == "--verificar") {
      check_only = true;
    } else if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && a.size() > 1 && a[0] == '-') {
      return Usage(("opção desconhecida: " + ShowControls(a)).c_str());
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return Usage("indique ao menos um arquivo");
  bool changed = false, failed = false;
  for (const std::string& file : files) {
    const Outcome o = FormatFile(file, check_only);
    if (o == kNoInterpreter) return alg::kCannotStart;
    changed = changed || o == kChanged;
    failed = failed || o == kFailed;
  }
  if (failed) return kFailed;
  return check_only && changed ? kChanged : 0;
}
