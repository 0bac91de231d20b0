#include "common/explain.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>

#include "common/encoding.h"
#include "common/events.h"
#include "diag/diag.h"

namespace alg {

void Transcript::Feed(std::string_view bytes) {
  if (head_.size() < kHeadMax) {
    std::size_t take = std::min(bytes.size(), kHeadMax - head_.size());
    head_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
  if (bytes.empty()) return;
  cut_ = true;
  if (bytes.size() >= kTailMax) {
    tail_.assign(bytes.substr(bytes.size() - kTailMax));
    tailStart_ = 0;
    return;
  }
  for (char c : bytes) {
    if (tail_.size() < kTailMax) {
      tail_ += c;
    } else {
      tail_[tailStart_] = c;
      tailStart_ = (tailStart_ + 1) % kTailMax;
    }
  }
}

std::string Transcript::Tail() const {
  return tail_.substr(tailStart_) + tail_.substr(0, tailStart_);
}

std::vector<std::string> SplitScreenLines(std::string_view cp850) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : cp850) {
    if (c == '\r') continue;
    if (c == '\n' || c == '\b') {
      lines.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The source line without its string literals and comments, which become blanks.
struct CodeView {
  std::string code;
  bool empty_literal = false;  // a "" standing where an empty text was meant
};

CodeView StripLine(std::string_view line) {
  CodeView v;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '"') {
      if (i + 1 < line.size() && line[i + 1] == '"' && (i + 2 >= line.size() || line[i + 2] != '"')) {
        v.empty_literal = true;
        v.code += "  ";
        i += 2;
        continue;
      }
      std::size_t j = i + 1;
      while (j < line.size()) {
        if (line[j] == '"') {
          if (j + 1 < line.size() && line[j + 1] == '"') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      v.code += ' ';
      i = j + 1;
      continue;
    }
    if (line.substr(i, 2) == "(*") {
      std::size_t end = line.find("*)", i + 2);
      v.code += ' ';
      i = end == std::string_view::npos ? line.size() : end + 2;
      continue;
    }
    v.code += line[i++];
  }
  return v;
}

std::vector<std::string> Words(std::string_view code) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < code.size()) {
    if (!IsWordChar(code[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < code.size() && IsWordChar(code[j])) ++j;
    words.push_back(Upper(code.substr(i, j - i)));
    i = j;
  }
  return words;
}

std::string Utf8(std::string_view cp850) { return enc::Cp850ToUtf8(cp850); }

std::string SourceLine(std::string_view text, long number) {
  if (number < 1) return {};
  std::size_t pos = 0;
  for (long n = 1; n < number; ++n) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return {};
    pos = nl + 1;
  }
  if (pos >= text.size()) return {};
  std::size_t end = text.find('\n', pos);
  std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

void AddMeaning(std::vector<std::string>& out, const Message* m, bool with_hint) {
  if (m == nullptr) return;
  if (with_hint && !m->dica.empty()) out.push_back("  Dica: " + m->dica);
  if (!m->acao.empty()) out.push_back("  " + m->acao);
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

void ExplainReadingError(const std::string& line_cp850, const RunFacts& facts, const MessageTable& table,
                         std::vector<std::string>& out) {
  std::string_view rest = std::string_view(line_cp850).substr(std::strlen("Erro na linha "));
  long number = 0;
  std::size_t k = 0;
  while (k < rest.size() && std::isdigit(static_cast<unsigned char>(rest[k])) != 0 && number < 100000000) {
    number = number * 10 + (rest[k] - '0');
    ++k;
  }
  rest.remove_prefix(std::min(rest.size(), k + 2));  // the number and ": "
  std::string_view message = rest;
  std::string token;
  bool has_token = false;
  std::size_t at = rest.find(" em, ou antes de `");
  if (at != std::string_view::npos) {
    message = rest.substr(0, at);
    std::string_view t = rest.substr(at + std::strlen(" em, ou antes de `"));
    if (t.ends_with("'.")) t.remove_suffix(2);
    token = Utf8(t);
    has_token = true;
  } else if (message.ends_with(".")) {
    message.remove_suffix(1);
  }
  std::string message_utf8 = Utf8(message);
  const Message* m = table.FindByText("sintaxe", message_utf8);
  std::string head = "alg: erro na linha " + std::to_string(number) + ": ";
  head += m != nullptr && !m->significado.empty() ? m->significado : message_utf8 + ".";
  out.push_back(head);
  if (has_token && token.empty()) out.push_back("  O erro foi notado no fim do arquivo: o texto acabou antes do fim do programa.");
  std::string line = SourceLine(facts.source_utf8, number);
  if (!line.empty()) out.push_back("  " + std::to_string(number) + " | " + line);
  std::vector<std::string> traps = TrapHints(line, facts.lite);
  for (const auto& t : traps) out.push_back("  Dica: " + t);
  AddMeaning(out, m, traps.empty());
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT, Ctrl-C";
    case SIGTERM: return "SIGTERM";
    case SIGKILL: return "SIGKILL";
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    default: return nullptr;
  }
}

}  // namespace

std::vector<std::string> TrapHints(std::string_view line, bool lite) {
  std::vector<std::string> hints;
  if (line.empty()) return hints;
  CodeView v = StripLine(line);
  const std::string& code = v.code;
  std::vector<std::string> words = Words(code);
  auto has = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };

  bool comparison = false, arithmetic = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '=' || c == '>') comparison = true;
    if (c == '<' && !(i + 1 < code.size() && code[i + 1] == '-')) comparison = true;
    if (c == '+' || c == '*' || c == '/') arithmetic = true;
    if (c == '-' && !(i > 0 && code[i - 1] == '<')) arithmetic = true;
  }
  bool logical = has("E") || has("OU") || has("XOR");
  bool parens = code.find('(') != std::string::npos;
  if (!parens && comparison && (arithmetic || logical))
    hints.push_back(
        "aqui as comparações e E/OU têm prioridade maior que + - * /: A + 1 > 5 é lido como A + (1 > 5). "
        "Ponha parênteses: (A + 1) > 5, (A > 0) E (B > 0).");

  std::size_t arrow = code.find("<-");
  if (arrow != std::string::npos) {
    bool condition = !words.empty() && (words[0] == "SE" || words[0] == "ENQUANTO" || words[0] == "ATE_QUE");
    bool twice = code.find("<-", arrow + 2) != std::string::npos;
    if (condition || twice)
      hints.push_back("\"<-\" é sempre a atribuição; para comparar com um número negativo separe os sinais: X < -1.");
  }
  if (v.empty_literal)
    hints.push_back("\"\" não é um texto vazio nesta linguagem (entre aspas, \"\" é a própria aspa): "
                    "um texto precisa de ao menos um caractere.");
  bool accent = false;
  for (char c : code)
    if (static_cast<unsigned char>(c) >= 0x80) accent = true;
  if (accent)
    hints.push_back("nomes (de variáveis e do algoritmo) não podem ter letras acentuadas nem ç: "
                    "só os textos entre aspas e os comentários podem.");
  if (lite && (has("PARA") || has("ENQUANTO") || has("FIM_PARA") || has("FIM_ENQUANTO")))
    hints.push_back("algexec-lite não tem ENQUANTO nem PARA: use REPITA ... ATE_QUE, ou rode sem --lite.");
  return hints;
}

Verdict Explain(const RunFacts& facts, const MessageTable& table) {
  Verdict v;
  std::vector<std::string> segs;
  if (facts.output != nullptr) {
    segs = SplitScreenLines(facts.output->Head());
    if (facts.output->Cut()) {
      std::vector<std::string> tail = SplitScreenLines(facts.output->Tail());
      if (!tail.empty()) tail.erase(tail.begin());  // it starts inside a line
      segs.insert(segs.end(), tail.begin(), tail.end());
    }
  }
  auto find = [&](std::string_view text) -> long {
    for (std::size_t i = 0; i < segs.size(); ++i)
      if (segs[i] == text) return static_cast<long>(i);
    return -1;
  };
  const long lendo = find("Lendo...");
  const bool accepted = lendo >= 0 && static_cast<std::size_t>(lendo + 1) < segs.size() &&
                        segs[static_cast<std::size_t>(lendo + 1)] == "Executando...";
  auto& out = v.lines;
  const diag::Event channel = diag::FirstError(facts.events);
  const RunEvents run = ReadEvents(facts.events);
  const diag::Dialect dialect = facts.lite ? diag::Dialect::Lite : diag::Dialect::Full;
  const std::string name = facts.source_name.empty() ? std::string() : " \"" + facts.source_name + "\"";

  if (facts.signal != 0) {
    v.exit_status = 128 + facts.signal;
    const char* sn = SignalName(facts.signal);
    out.push_back("alg: o interpretador foi interrompido pelo sinal " + std::to_string(facts.signal) +
                  (sn != nullptr ? std::string(" (") + sn + ")" : std::string()) + ".");
    out.push_back("  O PROG.DMP pode não ter sido escrito.");
    return v;
  }

  if (facts.status == 0) {
    if (accepted) return v;
    v.exit_status = kRejected;
    bool explained = false;
    // The channel's first error of the reading phase, with its cause found in the source.
    if (channel.evento == "erro_leitura" && !facts.source_utf8.empty()) {
      diag::Diagnosis d = diag::Diagnose(facts.source_utf8, dialect, channel);
      const Message* m = table.Find("sintaxe", channel.codigo);
      if (d.found || m == nullptr || channel.codigo == "erro_de_sintaxe") {
        for (std::string& l : diag::Render(d, facts.width)) out.push_back(std::move(l));
        if (!d.found && m != nullptr && channel.codigo != "erro_de_sintaxe" && !m->acao.empty())
          out.push_back("  " + m->acao);
        explained = true;
      }
    }
    // The reading phase: everything after "Lendo..." up to the dump line.
    const std::size_t first = explained ? segs.size() : lendo < 0 ? 0 : static_cast<std::size_t>(lendo + 1);
    for (std::size_t i = first; i < segs.size(); ++i) {
      const std::string& s = segs[i];
      if (s == "Fazendo dump" || s == "Fazendo dump...") break;
      if (StartsWith(s, "Erro na linha ")) {
        ExplainReadingError(s, facts, table, out);
        explained = true;
      } else if (const Message* m = table.FindByText("leitura", Utf8(s)); m != nullptr) {
        out.push_back("alg: " + (m->significado.empty() ? Utf8(s) : m->significado));
        AddMeaning(out, m, true);
        explained = true;
      }
    }
    if (lendo < 0) {
      out.push_back("alg: o interpretador terminou sem ler um programa (a entrada acabou antes do nome do arquivo?).");
    } else if (!explained) {
      out.push_back("alg: o programa não foi executado.");
    }
    if (lendo >= 0) out.push_back("  O programa não foi executado; o PROG.DMP mostra a árvore lida até o erro.");
    return v;
  }

  if (facts.status == 1) {
    for (const auto& s : segs) {
      if (!StartsWith(s, "LexLib: ")) continue;
      v.exit_status = kFailed;
      std::string limit = Utf8(std::string_view(s).substr(8));
      const Message* m = table.FindByText("lexlib", limit);
      out.push_back("alg: o leitor do programa atingiu um limite (" + limit + ")" +
                    (m != nullptr && !m->significado.empty() ? ": " + m->significado : std::string(".")));
      AddMeaning(out, m, true);
      out.push_back("  O programa não foi executado e o PROG.DMP não foi escrito.");
      return v;
    }
  }

  if (facts.status == 255) {
    for (const auto& s : segs) {
      std::size_t at = s.find("Erro interno no procedimento");
      if (at == std::string::npos) continue;
      v.exit_status = kFailed;
      std::string text = Utf8(std::string_view(s).substr(at));
      const Message* m = table.FindByText("interno", text);
      out.push_back("alg: " + text + (m != nullptr && !m->significado.empty() ? ": " + m->significado : "."));
      AddMeaning(out, m, true);
      out.push_back("  O PROG.DMP não foi escrito.");
      return v;
    }
  }

  v.exit_status = kFailed;
  const std::string code = std::to_string(facts.status);
  // The report ends its line, but it may follow what the program had written of that line
  // ("A razão é Runtime error 200 at 0x00000000"): look for it at the end of a line.
  const std::string report_text = "Runtime error " + code + " at 0x";
  long report = -1;
  for (std::size_t i = segs.size(); i-- > 0;) {
    const std::string& s = segs[i];
    if (s.size() >= report_text.size() + 8 && s.compare(s.size() - report_text.size() - 8, report_text.size(), report_text) == 0) {
      report = static_cast<long>(i);
      break;
    }
  }
  const Message* m = table.Find("execucao", code);
  // The input ended at the file prompt: the source was never opened.
  if (channel.evento == "erro_execucao" && channel.numero == 100 && run.any && !run.reading) {
    if (const diag::Diagnosis d = diag::NoFileName(); !d.cause.empty())
      for (std::string& l : diag::Render(d, facts.width)) out.push_back(std::move(l));
    return v;
  }
  // A run-time error during a command: its line, the command and the values from the channel.
  if (channel.evento == "erro_execucao" && channel.linha > 0 && accepted) {
    diag::Diagnosis d = diag::Diagnose(facts.source_utf8, dialect, channel);
    if (d.found) {
      for (std::string& l : diag::Render(d, facts.width)) out.push_back(std::move(l));
      out.push_back("  A execução parou nesse ponto e o PROG.DMP não foi escrito.");
      return v;
    }
  }
  if (report < 0) {
    // Its report did not arrive (its output was closed, for one): the status alone tells.
    out.push_back("alg: o interpretador terminou com o código " + code +
                  (m != nullptr && !m->significado.empty() ? ": " + m->significado : std::string(".")));
    return v;
  }
  const std::string meaning = m != nullptr && !m->significado.empty() ? m->significado : "erro " + code + ".";
  const std::string prev = report > 0 ? segs[static_cast<std::size_t>(report - 1)] : std::string();
  const bool file_error = facts.status == 2 || facts.status == 3 || facts.status == 5 || facts.status == 4;
  if (file_error && (lendo < 0 || report == lendo + 1)) {
    out.push_back("alg: o arquivo-fonte" + name + " não pôde ser aberto (Runtime error " + code + "): " + meaning);
    AddMeaning(out, m, true);
    out.push_back("  Nada foi lido nem executado; nenhum PROG.DMP foi escrito (um PROG.DMP antigo ficou como estava).");
  } else if (prev == "Fazendo dump" || prev == "Fazendo dump...") {
    out.push_back("alg: o PROG.DMP não pôde ser escrito na pasta atual (Runtime error " + code + "): " + meaning);
    AddMeaning(out, m, true);
    out.push_back("  O PROG.DMP não foi escrito ou ficou incompleto.");
  } else if (accepted) {
    out.push_back("alg: erro durante a execução (Runtime error " + code + "): " + meaning);
    AddMeaning(out, m, true);
    out.push_back("  A execução parou nesse ponto e o PROG.DMP não foi escrito.");
  } else {
    out.push_back("alg: erro durante a leitura do programa (Runtime error " + code + "): " + meaning);
    AddMeaning(out, m, true);
    out.push_back("  O programa não foi executado e o PROG.DMP não foi escrito.");
  }
  return v;
}

}  // namespace alg
