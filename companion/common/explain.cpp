#include "common/explain.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>

#include "base/encoding.h"
#include "base/events.h"
#include "base/visible.h"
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

void ExplainReadingError(const ReadingError& e, const RunFacts& facts, const MessageTable& table,
                         std::vector<std::string>& out) {
  const Message* m = table.Find("sintaxe", e.code);
  if (m == nullptr) {
    if (const Message* l = table.Find("leitura", e.code); l != nullptr) {  // the scanner's own report
      out.push_back("alg: " + (l->significado.empty() ? e.message : l->significado));
      AddMeaning(out, l, true);
      return;
    }
  }
  const long number = static_cast<long>(e.line);
  std::string head = "alg: erro na linha " + std::to_string(number) + ": ";
  head += m != nullptr && !m->significado.empty() ? m->significado : ShowControls(e.message) + ".";
  out.push_back(head);
  if (e.has_token && e.token.empty()) out.push_back("  O erro foi notado no fim do arquivo: o texto acabou antes do fim do programa.");
  std::string line = SourceLine(facts.source_utf8, number);
  if (!line.empty()) out.push_back("  " + std::to_string(number) + " | " + ShowControls(line));
  std::vector<std::string> traps = TrapHints(line, facts.lite);
  for (const auto& t : traps) out.push_back("  Dica: " + t);
  AddMeaning(out, m, traps.empty());
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT, Ctrl+C";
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

// The phase, the reading errors and the reports come from the event channel alone; the
// screen is never read for them.
Verdict Explain(const RunFacts& facts, const MessageTable& table) {
  Verdict v;
  auto& out = v.lines;
  const diag::Event channel = diag::FirstError(facts.events);
  const RunEvents run = ReadEvents(facts.events);
  const bool accepted = run.executed;
  const diag::Dialect dialect = facts.lite ? diag::Dialect::Lite : diag::Dialect::Full;
  const std::string name = facts.source_name.empty() ? std::string() : " \"" + ShowControls(facts.source_name) + "\"";

  if (facts.signal != 0) {
    v.exit_status = 128 + facts.signal;
    const char* sn = SignalName(facts.signal);
    out.push_back("alg: o interpretador foi interrompido pelo sinal " + std::to_string(facts.signal) +
                  (sn != nullptr ? std::string(" (") + sn + ")" : std::string()) + ".");
    out.push_back("  O PROG.DMP pode não ter sido escrito.");
    return v;
  }

  if (facts.status == 0 && !run.any) {
    v.exit_status = kFailed;
    out.push_back("alg: o interpretador terminou sem dizer o que fez (o canal de eventos ficou vazio).");
    return v;
  }
  if (facts.status == 0 && !run.runtime_error && !run.limit_error && !run.internal_error) {
    if (accepted) return v;
    v.exit_status = kRejected;
    if (!run.reading) {
      out.push_back("alg: o interpretador terminou sem ler um programa (a entrada acabou antes do nome do arquivo?).");
      return v;
    }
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
    if (!explained)
      for (const ReadingError& e : run.reading_errors) {
        ExplainReadingError(e, facts, table, out);
        explained = true;
      }
    if (!explained) out.push_back("alg: o programa não foi executado.");
    out.push_back("  O programa não foi executado; o PROG.DMP mostra a árvore lida até o erro.");
    return v;
  }

  if (run.limit_error) {
    v.exit_status = kFailed;
    const std::string limit = ShowControls(run.error_message);
    const Message* m = table.Find("lexlib", run.error_code);
    out.push_back("alg: o leitor do programa atingiu um limite (" + limit + ")" +
                  (m != nullptr && !m->significado.empty() ? ": " + m->significado : std::string(".")));
    // Where in the source: the quote left open, the text or the word too long.
    diag::Diagnosis d;
    if (channel.evento == "erro_limite" && !facts.source_utf8.empty())
      d = diag::Diagnose(facts.source_utf8, dialect, channel);
    if (d.found)
      for (std::string& l : diag::Render(d, facts.width)) out.push_back(std::move(l));
    else
      AddMeaning(out, m, true);
    out.push_back("  O programa não foi executado e o PROG.DMP não foi escrito.");
    return v;
  }
  if (run.internal_error) {
    v.exit_status = kFailed;
    const std::string text = ShowControls(run.error_message);
    const Message* m = table.Find("interno", run.error_code);
    out.push_back("alg: " + text + (m != nullptr && !m->significado.empty() ? ": " + m->significado : "."));
    AddMeaning(out, m, true);
    out.push_back("  O PROG.DMP não foi escrito.");
    return v;
  }

  v.exit_status = kFailed;
  const std::string code = std::to_string(facts.status);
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
  if (!run.runtime_error) {
    // No report came on the channel: the status alone tells.
    out.push_back("alg: o interpretador terminou com o código " + code +
                  (m != nullptr && !m->significado.empty() ? ": " + m->significado : std::string(".")));
    return v;
  }
  const std::string meaning = m != nullptr && !m->significado.empty() ? m->significado : "erro " + code + ".";
  const bool file_error = facts.status == 2 || facts.status == 3 || facts.status == 5 || facts.status == 4;
  if (file_error && !run.reading) {
    out.push_back("alg: o arquivo-fonte" + name + " não pôde ser aberto (Runtime error " + code + "): " + meaning);
    AddMeaning(out, m, true);
    out.push_back("  Nada foi lido nem executado; nenhum PROG.DMP foi escrito (um PROG.DMP antigo ficou como estava).");
  } else if (!run.reading) {
    out.push_back("alg: o interpretador parou antes de abrir o programa (Runtime error " + code + "): " + meaning);
    AddMeaning(out, m, true);
    out.push_back("  Nada foi lido nem executado; nenhum PROG.DMP foi escrito (um PROG.DMP antigo ficou como estava).");
  } else if (run.dumped) {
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
