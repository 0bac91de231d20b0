#include "base/events.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace alg {

const Json* Json::Get(std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

std::string Json::Text(std::string_view key) const {
  const Json* v = Get(key);
  return v != nullptr && v->kind == String ? v->text : std::string();
}

std::int64_t Json::Int(std::string_view key, std::int64_t otherwise) const {
  const Json* v = Get(key);
  return v != nullptr && v->kind == Number ? static_cast<std::int64_t>(v->number) : otherwise;
}

namespace {

struct Parser {
  std::string_view s;
  std::size_t at = 0;
  int depth = 0;

  void Blank() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n')) ++at;
  }
  bool Eat(char c) {
    Blank();
    if (at < s.size() && s[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool Word(std::string_view w) {
    if (s.substr(at, w.size()) != w) return false;
    at += w.size();
    return true;
  }
  static void PutUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  bool Hex4(char32_t& u) {
    if (at + 4 > s.size()) return false;
    u = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s[at++];
      u <<= 4;
      if (c >= '0' && c <= '9') u |= static_cast<char32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') u |= static_cast<char32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') u |= static_cast<char32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (at < s.size()) {
      const char c = s[at++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at >= s.size()) return false;
      const char e = s[at++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t u = 0;
          if (!Hex4(u)) return false;
          if (u >= 0xD800 && u < 0xDC00 && s.substr(at, 2) == "\\u") {  // a surrogate pair
            at += 2;
            char32_t low = 0;
            if (!Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          }
          PutUtf8(out, u);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool Value(Json& v) {
    if (++depth > 64) return false;
    Blank();
    bool ok = false;
    if (at >= s.size()) ok = false;
    else if (s[at] == '{') ok = Object(v);
    else if (s[at] == '[') {
      ++at;
      v.kind = Json::Array;
      ok = true;
      if (!Eat(']')) {
        for (;;) {
          v.items.emplace_back();
          if (!Value(v.items.back())) { ok = false; break; }
          if (Eat(',')) continue;
          ok = Eat(']');
          break;
        }
      }
    } else if (s[at] == '"') {
      v.kind = Json::String;
      ok = String(v.text);
    } else if (Word("true")) {
      v.kind = Json::Bool;
      v.flag = ok = true;
    } else if (Word("false")) {
      v.kind = Json::Bool;
      ok = true;
    } else if (Word("null")) {
      ok = true;
    } else {
      const std::string rest(s.substr(at, 40));
      char* end = nullptr;
      v.number = std::strtod(rest.c_str(), &end);
      ok = end != rest.c_str();
      at += static_cast<std::size_t>(end - rest.c_str());
      v.kind = Json::Number;
    }
    --depth;
    return ok;
  }
  bool Object(Json& v) {
    if (!Eat('{')) return false;
    v.kind = Json::Object;
    if (Eat('}')) return true;
    for (;;) {
      std::string key;
      Blank();
      if (!String(key) || !Eat(':')) return false;
      v.members.emplace_back(std::move(key), Json{});
      if (!Value(v.members.back().second)) return false;
      if (Eat(',')) continue;
      return Eat('}');
    }
  }
};

std::vector<NameValue> NameValues(const Json* list) {
  std::vector<NameValue> out;
  if (list == nullptr) return out;
  for (const Json& item : list->items) out.push_back({item.Text("nome"), item.Text("tipo"), item.Text("valor")});
  return out;
}

}  // namespace

bool ParseJsonLine(std::string_view line, Json& out) {
  out = Json{};
  Parser p{line};
  if (!p.Object(out)) return false;
  p.Blank();
  return p.at == line.size();
}

RunEvents ReadEvents(std::string_view text) {
  RunEvents r;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) break;  // a line cut by the end of the run
    Json e;
    const bool parsed = ParseJsonLine(text.substr(pos, nl - pos), e);
    pos = nl + 1;
    if (!parsed) continue;
    const std::string name = e.Text("evento");
    r.any = true;
    if (name == "inicio") {
      r.version = static_cast<int>(e.Int("versao"));
      r.program = e.Text("programa");
    } else if (name == "fase") {
      const std::string phase = e.Text("fase");
      const std::int64_t at = e.Int("saida", -1);
      if (phase == "leitura") {
        r.reading = true;
        r.output_reading = at;
      } else if (phase == "execucao") {
        r.executed = true;
        r.output_running = at;
        r.declared = NameValues(e.Get("variaveis"));
      } else if (phase == "dump") {
        r.dumped = true;
        r.output_dump = at;
      }
    } else if (name == "erro_leitura") {
      ReadingError err;
      err.code = e.Text("codigo");
      err.message = e.Text("mensagem");
      err.line = e.Int("linha");
      err.column = e.Int("coluna");
      err.has_token = e.Has("token");
      err.token = e.Text("token");
      err.at = e.Int("saida", -1);
      r.reading_errors.push_back(std::move(err));
    } else if (name == "erro_execucao") {
      r.runtime_error = true;
      r.error_number = static_cast<int>(e.Int("numero"));
      r.error_at = e.Int("saida", -1);
      r.error_code = e.Text("codigo");
      r.error_line = e.Int("linha");
      r.error_command = e.Text("comando");
      r.error_variables = NameValues(e.Get("variaveis"));
    } else if (name == "erro_limite" || name == "erro_interno") {
      (name == "erro_limite" ? r.limit_error : r.internal_error) = true;
      r.error_code = e.Text("codigo");
      r.error_message = e.Text("mensagem");
      r.error_line = e.Int("linha");
    } else if (name == "passo") {
      Step s;
      s.n = e.Int("n");
      s.line = e.Int("linha");
      s.id = e.Int("id");
      s.kind = e.Text("comando");
      s.text = e.Text("texto");
      if (const Json* t = e.Get("teste"); t != nullptr && t->kind == Json::Bool) {
        s.has_test = true;
        s.test = t->flag;
      }
      s.assigned = NameValues(e.Get("atribuiu"));
      if (const Json* read = e.Get("leu"))
        for (const Json& l : read->items) s.read.push_back(l.text);
      s.written = e.Text("escreveu");
      r.steps.push_back(std::move(s));
    } else if (name == "passos_esgotados") {
      r.steps_exhausted = true;
    } else if (name == "fim") {
      r.finished = true;
      r.status = static_cast<int>(e.Int("status"));
      r.output_end = e.Int("saida", -1);
      r.steps_taken = static_cast<std::uint64_t>(e.Int("passos", static_cast<std::int64_t>(r.steps.size())));
    }
  }
  if (!r.finished) r.steps_taken = r.steps.size();
  return r;
}

EventFile::EventFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/alg-eventos-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return;
  ::unlink(name.data());
  if (fd < 3) {  // never a standard descriptor: the interpreter refuses those
    const int high = ::fcntl(fd, F_DUPFD, 3);
    ::close(fd);
    fd = high;
  }
  fd_ = fd;
}

EventFile::~EventFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string EventFile::Text() const {
  std::string text;
  if (fd_ < 0) return text;
  char buf[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

}  // namespace alg
