// Winnowing of the class's normalised token streams and the report of the pairs that share
// most (see similarity.h).
#include "teach/similarity.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/encoding.h"
#include "base/visible.h"
#include "common/source_copy.h"
#include "lexer/keywords.h"
#include "lexer/scan_text.h"
#include "teach/teach_util.h"

namespace teach {

namespace {

// Every name, every number and every text is one class each: a copy with other names or other
// constants reads the same.
constexpr int kAnyName = IDENT;
constexpr int kAnyNumber = INT_CONST;
constexpr int kAnyText = STRING_CONST;

int NormalClass(Token code) {
  switch (code) {
    case IDENT: return kAnyName;
    case INT_CONST:
    case REAL_CONST: return kAnyNumber;
    case STRING_CONST: return kAnyText;
    default: return code;
  }
}

// A 64-bit mix (the finaliser of splitmix64), so that the least hash of a window is any of
// its k-grams alike rather than the one of the lowest codes.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::vector<std::uint64_t> GramHashes(const std::vector<NormToken>& tokens, std::size_t gram) {
  std::vector<std::uint64_t> out;
  if (gram == 0 || tokens.size() < gram) return out;
  out.reserve(tokens.size() - gram + 1);
  for (std::size_t i = 0; i + gram <= tokens.size(); ++i) {
    std::uint64_t h = 0;
    for (std::size_t k = 0; k < gram; ++k) h = h * 1000003ULL + static_cast<std::uint64_t>(tokens[i + k].Code);
    out.push_back(Mix(h));
  }
  return out;
}

std::unordered_set<std::uint64_t> HashSet(const std::vector<Fingerprint>& f) {
  std::unordered_set<std::uint64_t> s;
  for (const auto& x : f) s.insert(x.Hash);
  return s;
}

// ---- The report ----

std::string Shown(std::string_view utf8) { return HtmlEscape(ShowControls(utf8, VisibleOptions{false, true})); }

std::string Percent(double share) { return std::to_string(static_cast<int>(share * 100 + 0.5)) + "%"; }

// The source's lines in UTF-8, 1-based (index 0 unused); the scanner's line ends.
std::vector<std::string> SourceLines(std::string_view cp850) {
  std::vector<std::string> lines(1);
  std::string line;
  for (std::size_t i = 0; i < cp850.size(); ++i) {
    const char c = cp850[i];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < cp850.size() && cp850[i + 1] == '\n') ++i;
      lines.push_back(enc::Cp850ToUtf8(line));
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(enc::Cp850ToUtf8(line));
  return lines;
}

std::string LinesHtml(const std::vector<std::string>& lines, std::uint32_t first, std::uint32_t last) {
  std::string h;
  for (std::uint32_t n = first; n <= last && n < lines.size(); ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%4u ", static_cast<unsigned>(n));
    h += std::string("<span class=\"n\">") + number + "</span>" + Shown(lines[n]) + "\n";
  }
  return h;
}

std::string LineRange(std::uint32_t first, std::uint32_t last) {
  return first == last ? "linha " + std::to_string(first)
                       : "linhas " + std::to_string(first) + " a " + std::to_string(last);
}

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1em;line-height:1.4}"
    "h2{font-size:1.1em;margin-top:1.6em;border-top:1px solid #999;padding-top:.6em}"
    ".trecho{display:flex;flex-wrap:wrap;gap:.6em;margin:.6em 0}"
    ".lado{flex:1 1 18em;min-width:0;border:1px solid #ccc;border-radius:4px;padding:.3em}"
    ".lado h3{font-size:.9em;margin:.1em 0 .3em}"
    "pre{margin:0;white-space:pre-wrap;overflow-wrap:anywhere;font-size:.85em}"
    ".n{color:#777}"
    "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em .5em;text-align:left}";

}  // namespace

std::vector<NormToken> NormalisedTokens(std::string_view cp850, bool lite) {
  const ScannedText scanned = ScanText(cp850, lite ? kLiteKeywords : kFullKeywords);
  const auto& tokens = scanned.Tokens;
  std::vector<NormToken> out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token code = tokens[i].Code;
    // Line breaks and the end say nothing of the program's shape once the lines are joined.
    if (code == NEWLINE || code == END_OF_INPUT) continue;
    // A declaration section is names and types: once the names are alike it tells little of a
    // program, all solutions of an exercise have much the same, and a copier regroups it freely.
    if (code == DECLARE) {
      std::size_t end = i + 1;
      while (end < tokens.size() && tokens[end].Code != FIM_DECLARE && tokens[end].Code != DECLARE) ++end;
      if (end < tokens.size() && tokens[end].Code == FIM_DECLARE) {
        i = end;
        continue;
      }
    }
    out.push_back({NormalClass(code), static_cast<std::uint32_t>(tokens[i].Line)});
  }
  return out;
}

std::vector<Fingerprint> Winnow(const std::vector<NormToken>& tokens, std::size_t gram, std::size_t window) {
  const std::vector<std::uint64_t> h = GramHashes(tokens, gram);
  std::vector<Fingerprint> out;
  if (h.empty() || window == 0) return out;
  // A program shorter than one window is one window.
  const std::size_t w = std::min(window, h.size());
  std::size_t last = h.size();  // the position recorded last; none yet
  for (std::size_t start = 0; start + w <= h.size(); ++start) {
    // The least hash of the window, the rightmost one among equals.
    std::size_t least = start;
    for (std::size_t i = start + 1; i < start + w; ++i)
      if (h[i] <= h[least]) least = i;
    if (least != last) {
      out.push_back({h[least], least});
      last = least;
    }
  }
  return out;
}

double Similarity(const std::vector<Fingerprint>& a, const std::vector<Fingerprint>& b,
                  const std::vector<Fingerprint>& base) {
  const auto skip = HashSet(base);
  auto sa = HashSet(a), sb = HashSet(b);
  for (auto h : skip) sa.erase(h), sb.erase(h);
  std::size_t common = 0;
  for (auto h : sa) common += sb.count(h);
  const std::size_t all = sa.size() + sb.size() - common;
  return all == 0 || sa.empty() || sb.empty() ? 0 : static_cast<double>(common) / static_cast<double>(all);
}

std::vector<SharedBlock> SharedBlocks(const std::vector<NormToken>& a, const std::vector<NormToken>& b,
                                      std::size_t gram) {
  std::vector<SharedBlock> out;
  if (gram == 0 || a.size() < gram || b.size() < gram) return out;
  const auto ha = GramHashes(a, gram), hb = GramHashes(b, gram);
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> at_b;
  for (std::size_t j = 0; j < hb.size(); ++j) at_b[hb[j]].push_back(j);
  // Greedy tiling: the longest runs first, each token of either side in one run at most.
  struct Run {
    std::size_t A, B, Length;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < ha.size(); ++i) {
    auto found = at_b.find(ha[i]);
    if (found == at_b.end()) continue;
    for (std::size_t j : found->second) {
      if (i > 0 && j > 0 && a[i - 1].Code == b[j - 1].Code) continue;  // inside a longer run
      std::size_t n = 0;
      while (i + n < a.size() && j + n < b.size() && a[i + n].Code == b[j + n].Code) ++n;
      if (n >= gram) runs.push_back({i, j, n});
    }
  }
  std::sort(runs.begin(), runs.end(), [](const Run& x, const Run& y) {
    return x.Length != y.Length ? x.Length > y.Length : x.A != y.A ? x.A < y.A : x.B < y.B;
  });
  std::vector<bool> used_a(a.size()), used_b(b.size());
  std::vector<Run> kept;
  for (const Run& r : runs) {
    bool free = true;
    for (std::size_t k = 0; k < r.Length && free; ++k) free = !used_a[r.A + k] && !used_b[r.B + k];
    if (!free) continue;
    for (std::size_t k = 0; k < r.Length; ++k) used_a[r.A + k] = used_b[r.B + k] = true;
    kept.push_back(r);
  }
  std::sort(kept.begin(), kept.end(), [](const Run& x, const Run& y) { return x.A < y.A; });
  for (const Run& r : kept)
    out.push_back({a[r.A].Line, a[r.A + r.Length - 1].Line, b[r.B].Line, b[r.B + r.Length - 1].Line, r.Length});
  return out;
}

SimilarityResult CompareClass(const std::vector<ClassProgram>& programs, bool lite, std::string_view base,
                              double threshold) {
  struct Read {
    std::vector<NormToken> Tokens;
    std::vector<Fingerprint> Prints;
    std::vector<std::string> Lines;
  };
  std::vector<Read> read(programs.size());
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (!programs[i].Readable) continue;
    read[i].Tokens = NormalisedTokens(programs[i].Text, lite);
    read[i].Prints = Winnow(read[i].Tokens);
    read[i].Lines = SourceLines(programs[i].Text);
  }
  const std::vector<Fingerprint> base_prints = base.empty() ? std::vector<Fingerprint>{}
                                                            : Winnow(NormalisedTokens(base, lite));
  struct Pair {
    std::size_t A, B;
    double Share;
  };
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < programs.size(); ++i)
    for (std::size_t j = i + 1; j < programs.size(); ++j)
      if (!read[i].Prints.empty() && !read[j].Prints.empty())
        pairs.push_back({i, j, Similarity(read[i].Prints, read[j].Prints, base_prints)});
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.Share > y.Share; });

  SimilarityResult result;
  for (const Pair& p : pairs)
    if (p.Share >= threshold) ++result.Above;
  const std::string title = "Semelhança entre os programas";
  std::string h = "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                  title + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
  h += "<p>Programas comparados: " + std::to_string(programs.size()) + ". Pares com " + Percent(threshold) +
       " ou mais de semelhança: " + std::to_string(result.Above) + ".</p>\n";
  h += "<p>A semelhança é a parte dos trechos dos dois programas, juntos, que aparece em ambos, "
       "lidos como o interpretador os lê: nomes, números e textos diferentes, espaços, quebras de "
       "linha, comentários e declarações agrupadas de outro jeito não a mudam. Um valor alto pede "
       "uma conversa, não é prova de cópia.";
  if (!base.empty()) h += " O que os dois têm em comum com a solução do professor não conta.";
  h += "</p>\n";
  std::vector<std::string> apart;
  for (std::size_t i = 0; i < programs.size(); ++i)
    if (!programs[i].Readable) apart.push_back(Shown(programs[i].Label) + " (não foi possível ler o arquivo)");
    else if (read[i].Prints.empty()) apart.push_back(Shown(programs[i].Label) + " (curto demais para comparar)");
  if (!apart.empty()) {
    h += "<p>Não comparados:</p>\n<ul>\n";
    for (const auto& a : apart) h += "<li>" + a + "</li>\n";
    h += "</ul>\n";
  }
  // The closest pairs below the line, so that the teacher sees how far the rest of the class is.
  std::string below;
  for (std::size_t k = result.Above; k < pairs.size() && k < result.Above + 5; ++k)
    below += "<tr><td>" + Shown(programs[pairs[k].A].Label) + " e " + Shown(programs[pairs[k].B].Label) + "</td><td>" +
             Percent(pairs[k].Share) + "</td></tr>\n";
  if (!below.empty())
    below = "<p>" +
            (result.Above == 0 ? std::string("Os pares mais parecidos:")
                               : "Os pares seguintes, abaixo de " + Percent(threshold) + ":") +
            "</p>\n<table>\n<tr><th>Programas</th><th>Semelhança</th></tr>\n" + below + "</table>\n";
  if (result.Above == 0) h += "<p>Nenhum par chegou a " + Percent(threshold) + ".</p>\n" + below;
  for (const Pair& p : pairs) {
    if (p.Share < threshold) break;
    const ClassProgram& pa = programs[p.A];
    const ClassProgram& pb = programs[p.B];
    h += "<h2>" + Shown(pa.Label) + " e " + Shown(pb.Label) + ": " + Percent(p.Share) + "</h2>\n";
    const auto blocks = SharedBlocks(read[p.A].Tokens, read[p.B].Tokens, kBlockTokens);
    if (blocks.empty()) h += "<p>Nenhum trecho longo em comum: a semelhança vem de trechos curtos espalhados.</p>\n";
    for (const auto& b : blocks) {
      h += "<div class=\"trecho\">\n<div class=\"lado\"><h3>" + Shown(pa.Label) + ", " + LineRange(b.FirstA, b.LastA) +
           "</h3><pre>" + LinesHtml(read[p.A].Lines, b.FirstA, b.LastA) + "</pre></div>\n";
      h += "<div class=\"lado\"><h3>" + Shown(pb.Label) + ", " + LineRange(b.FirstB, b.LastB) + "</h3><pre>" +
           LinesHtml(read[p.B].Lines, b.FirstB, b.LastB) + "</pre></div>\n</div>\n";
    }
  }
  if (result.Above > 0) h += below;
  h += "</body>\n</html>\n";
  result.Html = std::move(h);
  return result;
}

int WriteSimilarityReport(const std::string& report, const std::vector<std::string>& files, bool lite,
                          const std::string& model) {
  auto read = [](const std::string& name, std::string& text) {
    alg::PreparedSource prepared = alg::PrepareSource(name, alg::SourceReading::Auto);
    return alg::ReadWholeFile(prepared.open_name, text);
  };
  std::vector<ClassProgram> programs;
  for (const auto& f : files) {
    ClassProgram p;
    p.Label = f;
    p.Readable = read(f, p.Text);
    programs.push_back(std::move(p));
  }
  std::string base;
  if (!model.empty() && !read(model, base)) {
    std::fprintf(stderr, "alg corrige: não foi possível ler a solução %s\n", ShowControls(model).c_str());
    return 3;
  }
  const SimilarityResult r = CompareClass(programs, lite, base);
  std::string why;
  if (!ReplaceFile(report, r.Html, why)) {
    std::fprintf(stderr, "alg corrige: %s\n", ShowControls(why).c_str());
    return 3;
  }
  return r.Above > 0 ? 1 : 0;
}

}  // namespace teach
