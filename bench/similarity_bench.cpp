// The calibration of `alg corrige --semelhanca`: generated classes of independent solutions to
// five exercises (each written with its own loops, conditions, order of computation, names,
// layout and texts) and a disguised copy of each (same algorithm, other names, layout,
// comments and texts, lines reordered where the meaning allows, a few commands inserted). The
// similarity of every pair of independent solutions of one exercise and of every solution with
// its copy: min, median, max and a histogram, on a calibration half and a held-out half (other
// seeds). Optionally, the programs named on the command line (a real class), pair by pair.
//
//   build/release/bench/similarity_bench [PROGRAM.alg...]
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/source_copy.h"
#include "teach/similarity.h"
#include "teach/teach_util.h"

namespace {

using Rng = std::mt19937;

int Pick(Rng& r, int n) { return std::uniform_int_distribution<int>(0, n - 1)(r); }
bool Coin(Rng& r) { return Pick(r, 2) == 1; }

// How a program is written, apart from its algorithm: what a copier changes.
struct Style {
  std::vector<std::string> Names;  // one per role of the exercise
  std::string Indent;
  int Comments = 0;      // 0 none, 1 a header, 2 a header and one per block
  bool OneDeclPerLine = false;
  bool SwapInits = false;  // two initialisations that do not depend on each other, swapped
  int Inserted = 0;        // commands inserted that change nothing the exercise asks
  int Texts = 0;           // which wording of the messages
};

const char* const kNamePool[] = {
    "A", "B", "C", "N", "X", "Y", "Z", "I", "J", "K", "S", "T", "M", "Q", "V", "SOMA", "TOTAL", "ACUM",
    "CONT", "CONTADOR", "QTD", "QUANT", "MEDIA", "MED", "MAIOR", "MENOR", "MAX", "MIN", "NUM", "VALOR",
    "ATUAL", "LIDO", "ENTRADA", "FAT", "PROD", "RESULT", "RES", "AUX", "TEMP", "ANT", "PROX", "TERMO",
    "POS", "NEG", "ZEROS", "NPOS", "NNEG", "NZ", "LIMITE", "FIM", "IDX", "P", "R", "W", "U"};

Style RandomStyle(Rng& r, int roles) {
  Style s;
  std::vector<std::string> pool(std::begin(kNamePool), std::end(kNamePool));
  std::shuffle(pool.begin(), pool.end(), r);
  s.Names.assign(pool.begin(), pool.begin() + roles);
  if (Coin(r)) for (auto& n : s.Names) n += std::to_string(Pick(r, 9) + 1);
  const char* indents[] = {"", "  ", "    ", "\t", "   "};
  s.Indent = indents[Pick(r, 5)];
  s.Comments = Pick(r, 3);
  s.OneDeclPerLine = Coin(r);
  s.SwapInits = Coin(r);
  s.Texts = Pick(r, 3);
  return s;
}

// A program being written: lines with their depth.
struct Writer {
  const Style& S;
  std::vector<std::string> Lines;
  int Depth = 0;
  Rng& R;
  void Line(const std::string& text) {
    std::string indent;
    for (int k = 0; k < Depth; ++k) indent += S.Indent;
    Lines.push_back(indent + text);
  }
  void Open(const std::string& text) {
    if (S.Comments == 2)
      Line("{ " + std::string(Coin(R) ? "passo" : "parte") + " " + std::to_string(Lines.size()) + " }");
    Line(text);
    ++Depth;
  }
  void Close(const std::string& text) {
    --Depth;
    Line(text);
  }
  // A command that changes nothing the exercise asks, when the style inserts one.
  void Maybe(int& left) {
    if (left <= 0 || Pick(R, 3) != 0) return;
    --left;
    const char* extra[] = {"ESCREVA \"...\"", "ESCREVA \" \"", "ESCREVA \"ok\""};
    Line(extra[Pick(R, 3)]);
  }
};

std::string Text(const Style& s, const char* a, const char* b, const char* c) {
  return std::string("\"") + (s.Texts == 0 ? a : s.Texts == 1 ? b : c) + "\"";
}

std::string Program(const std::string& title, const Style& s, const std::vector<std::string>& decl,
                    const std::string& type, Writer& body) {
  std::string out = "ALGORITMO " + title + "\n";
  if (s.Comments > 0) out += "{ exercicio " + title + " }\n";
  out += "DECLARE\n";
  if (s.OneDeclPerLine) {
    for (const auto& d : decl) out += d + " " + type + "\n";
  } else {
    std::string line;
    for (const auto& d : decl) line += (line.empty() ? "" : ", ") + d;
    out += line + " " + type + "\n";
  }
  out += "FIM_DECLARE\n";
  for (const auto& l : body.Lines) out += l + "\n";
  return out + "FIM_ALGORITMO.\n";
}

// A counted loop over I from 1 to N in one of three forms, with `inner` as its body.
template <class F>
void CountedLoop(Writer& w, int kind, const std::string& i, const std::string& n, F inner) {
  if (kind == 0) {
    w.Open("PARA " + i + " DE 1 ATE " + n);
    inner();
    w.Close("FIM_PARA");
  } else if (kind == 1) {
    w.Line(i + " <- 1");
    w.Open("ENQUANTO " + i + " <= " + n);
    inner();
    w.Line(i + " <- " + i + " + 1");
    w.Close("FIM_ENQUANTO");
  } else {
    w.Line(i + " <- 0");
    w.Open("REPITA");
    w.Line(i + " <- " + i + " + 1");
    inner();
    w.Close("ATE_QUE " + i + " >= " + n);
  }
}

void ReadCount(Writer& w, const Style& s, bool validate, bool prompt_inside, const std::string& n) {
  const std::string ask = "ESCREVA " + Text(s, "Quantos numeros?", "Quantidade:", "Digite N");
  if (validate) {
    if (!prompt_inside) w.Line(ask);
    w.Open("REPITA");
    if (prompt_inside) w.Line(ask);
    w.Line("LEIA " + n);
    w.Close("ATE_QUE " + n + " > 0");
  } else {
    w.Line(ask);
    w.Line("LEIA " + n);
  }
}

// The choices of one solution: what makes two solutions independent.
using Choices = std::vector<int>;

// Exercise 1: the sum and the average of N numbers.
std::string SumAverage(const Choices& c, const Style& s, Rng& r) {
  const auto& v = s.Names;  // N, I, X, SOMA, MEDIA
  Writer w{s, {}, 0, r};
  int left = s.Inserted;
  auto init = [&] { w.Line(v[3] + " <- 0"); };
  if (c[0] == 0) init();
  ReadCount(w, s, c[1] != 0, c[2] != 0, v[0]);
  if (c[0] == 1) init();
  w.Maybe(left);
  CountedLoop(w, c[3], v[1], v[0], [&] {
    if (c[4] != 0) w.Line("ESCREVA " + Text(s, "Numero:", "Valor:", "Proximo:"));
    w.Line("LEIA " + v[2]);
    w.Line(c[5] != 0 ? v[3] + " <- " + v[3] + " + " + v[2] : v[3] + " <- " + v[2] + " + " + v[3]);
    w.Maybe(left);
  });
  if (c[6] == 0) {
    w.Line(v[4] + " <- " + v[3] + " / " + v[0]);
    w.Line("ESCREVA " + Text(s, "Soma: ", "Total: ", "S = ") + ", " + v[3]);
    w.Line("ESCREVA " + Text(s, "Media: ", "Media = ", "M = ") + ", " + v[4]);
  } else if (c[6] == 1) {
    w.Line("ESCREVA " + Text(s, "Soma e media: ", "Resultado: ", "S, M: ") + ", " + v[3] + ", " + v[3] + " / " + v[0]);
  } else {
    w.Line(v[4] + " <- " + v[3] + " / " + v[0]);
    w.Line("ESCREVA " + v[3] + ", " + Text(s, " ", " e ", "; ") + ", " + v[4]);
  }
  w.Maybe(left);
  return Program("SOMA_MEDIA", s, {v[0], v[1], v[2], v[3], v[4]}, "NUMERICO", w);
}

// Exercise 2: the greatest and the least of N numbers.
std::string GreatestLeast(const Choices& c, const Style& s, Rng& r) {
  const auto& v = s.Names;  // N, I, X, MAIOR, MENOR
  Writer w{s, {}, 0, r};
  int left = s.Inserted;
  ReadCount(w, s, c[1] != 0, c[2] != 0, v[0]);
  auto compare = [&] {
    const std::string gt = c[4] == 0 ? v[2] + " > " + v[3] : v[3] + " < " + v[2];
    const std::string lt = c[4] == 0 ? v[2] + " < " + v[4] : v[4] + " > " + v[2];
    if (c[5] == 0) {
      w.Open("SE " + gt + " ENTAO");
      w.Line(v[3] + " <- " + v[2]);
      w.Close("FIM_SE");
      w.Open("SE " + lt + " ENTAO");
      w.Line(v[4] + " <- " + v[2]);
      w.Close("FIM_SE");
    } else {
      w.Open("SE " + gt + " ENTAO");
      w.Line(v[3] + " <- " + v[2]);
      --w.Depth;
      w.Line("SENAO");
      ++w.Depth;
      w.Open("SE " + lt + " ENTAO");
      w.Line(v[4] + " <- " + v[2]);
      w.Close("FIM_SE");
      w.Close("FIM_SE");
    }
  };
  if (c[0] == 0) {
    // The first number starts both.
    w.Line("LEIA " + v[2]);
    if (s.SwapInits) w.Line(v[4] + " <- " + v[2]), w.Line(v[3] + " <- " + v[2]);
    else w.Line(v[3] + " <- " + v[2]), w.Line(v[4] + " <- " + v[2]);
    w.Maybe(left);
    if (c[3] == 0) {
      w.Open("PARA " + v[1] + " DE 2 ATE " + v[0]);
      w.Line("LEIA " + v[2]);
      compare();
      w.Close("FIM_PARA");
    } else {
      w.Line(v[1] + " <- 1");
      w.Open("ENQUANTO " + v[1] + " < " + v[0]);
      w.Line("LEIA " + v[2]);
      compare();
      w.Line(v[1] + " <- " + v[1] + " + 1");
      w.Close("FIM_ENQUANTO");
    }
  } else {
    if (s.SwapInits) w.Line(v[4] + " <- 999999"), w.Line(v[3] + " <- -999999");
    else w.Line(v[3] + " <- -999999"), w.Line(v[4] + " <- 999999");
    CountedLoop(w, c[3], v[1], v[0], [&] {
      if (c[6] != 0) w.Line("ESCREVA " + Text(s, "Numero:", "Valor:", "Proximo:"));
      w.Line("LEIA " + v[2]);
      compare();
      w.Maybe(left);
    });
  }
  w.Line("ESCREVA " + Text(s, "Maior: ", "O maior e ", "max = ") + ", " + v[3]);
  w.Line("ESCREVA " + Text(s, "Menor: ", "O menor e ", "min = ") + ", " + v[4]);
  return Program("MAIOR_MENOR", s, {v[0], v[1], v[2], v[3], v[4]}, "NUMERICO", w);
}

// Exercise 3: the factorial of N.
std::string Factorial(const Choices& c, const Style& s, Rng& r) {
  const auto& v = s.Names;  // N, I, F
  Writer w{s, {}, 0, r};
  int left = s.Inserted;
  if (c[0] == 0) w.Line(v[2] + " <- 1");
  if (c[1] != 0) {
    w.Open("REPITA");
    w.Line("ESCREVA " + Text(s, "Numero de 0 a 20:", "N:", "Fatorial de:"));
    w.Line("LEIA " + v[0]);
    w.Close("ATE_QUE (" + v[0] + " >= 0) E (" + v[0] + " <= 20)");
  } else {
    w.Line("ESCREVA " + Text(s, "Numero de 0 a 20:", "N:", "Fatorial de:"));
    w.Line("LEIA " + v[0]);
  }
  if (c[0] == 1) w.Line(v[2] + " <- 1");
  w.Maybe(left);
  const std::string mul = c[4] == 0 ? v[2] + " <- " + v[2] + " * " + v[1] : v[2] + " <- " + v[1] + " * " + v[2];
  if (c[2] == 0) {  // upwards
    if (c[3] == 0) {
      w.Open("PARA " + v[1] + " DE 2 ATE " + v[0]);
      w.Line(mul);
      w.Close("FIM_PARA");
    } else {
      w.Line(v[1] + " <- 2");
      w.Open("ENQUANTO " + v[1] + " <= " + v[0]);
      w.Line(mul);
      w.Line(v[1] + " <- " + v[1] + " + 1");
      w.Close("FIM_ENQUANTO");
    }
  } else {  // downwards
    if (c[3] == 0) {
      w.Open("PARA " + v[1] + " DE " + v[0] + " ATE 2 PASSO -1");
      w.Line(mul);
      w.Close("FIM_PARA");
    } else {
      w.Line(v[1] + " <- " + v[0]);
      w.Open("ENQUANTO " + v[1] + " > 1");
      w.Line(mul);
      w.Line(v[1] + " <- " + v[1] + " - 1");
      w.Close("FIM_ENQUANTO");
    }
  }
  w.Maybe(left);
  if (c[5] == 0) w.Line("ESCREVA " + v[0] + ", " + Text(s, "! = ", "! vale ", " fatorial: ") + ", " + v[2]);
  else w.Line("ESCREVA " + Text(s, "Fatorial: ", "Resultado: ", "F = ") + ", " + v[2]);
  return Program("FATORIAL", s, {v[0], v[1], v[2]}, "NUMERICO", w);
}

// Exercise 4: how many of N numbers are positive, negative and zero.
std::string Signs(const Choices& c, const Style& s, Rng& r) {
  const auto& v = s.Names;  // N, I, X, POS, NEG, ZER
  Writer w{s, {}, 0, r};
  int left = s.Inserted;
  std::vector<std::string> inits = {v[3] + " <- 0", v[4] + " <- 0", v[5] + " <- 0"};
  if (s.SwapInits) std::swap(inits[0], inits[2]);
  if (c[0] == 0) for (const auto& l : inits) w.Line(l);
  ReadCount(w, s, c[1] != 0, c[2] != 0, v[0]);
  if (c[0] == 1) for (const auto& l : inits) w.Line(l);
  CountedLoop(w, c[3], v[1], v[0], [&] {
    w.Line("LEIA " + v[2]);
    const std::string inc3 = v[3] + " <- " + v[3] + " + 1", inc4 = v[4] + " <- " + v[4] + " + 1",
                      inc5 = v[5] + " <- " + v[5] + " + 1";
    // Two tests, the second in the first one's SENAO, and what is left in the last SENAO.
    auto nested = [&](const std::string& first, const std::string& then_first, const std::string& second,
                      const std::string& then_second, const std::string& otherwise) {
      w.Open("SE " + v[2] + first + " ENTAO");
      w.Line(then_first);
      --w.Depth, w.Line("SENAO"), ++w.Depth;
      w.Open("SE " + v[2] + second + " ENTAO");
      w.Line(then_second);
      --w.Depth, w.Line("SENAO"), ++w.Depth;
      w.Line(otherwise);
      w.Close("FIM_SE");
      w.Close("FIM_SE");
    };
    if (c[4] == 0) {
      nested(" > 0", inc3, " < 0", inc4, inc5);
    } else if (c[4] == 1) {
      nested(" = 0", inc5, " > 0", inc3, inc4);
    } else {
      w.Open("SE " + v[2] + " > 0 ENTAO"), w.Line(inc3), w.Close("FIM_SE");
      w.Open("SE " + v[2] + " < 0 ENTAO"), w.Line(inc4), w.Close("FIM_SE");
      w.Open("SE " + v[2] + " = 0 ENTAO"), w.Line(inc5), w.Close("FIM_SE");
    }
    w.Maybe(left);
  });
  if (c[5] == 0) {
    w.Line("ESCREVA " + Text(s, "Positivos: ", "Maiores que zero: ", "P = ") + ", " + v[3]);
    w.Line("ESCREVA " + Text(s, "Negativos: ", "Menores que zero: ", "N = ") + ", " + v[4]);
    w.Line("ESCREVA " + Text(s, "Zeros: ", "Iguais a zero: ", "Z = ") + ", " + v[5]);
  } else {
    const std::string between = Text(s, " ", " / ", ", ");
    w.Line("ESCREVA " + v[3] + ", " + between + ", " + v[4] + ", " + between + ", " + v[5]);
  }
  return Program("SINAIS", s, {v[0], v[1], v[2], v[3], v[4], v[5]}, "NUMERICO", w);
}

// Exercise 5: the first N terms of the Fibonacci sequence.
std::string Fibonacci(const Choices& c, const Style& s, Rng& r) {
  const auto& v = s.Names;  // N, I, A, B, T
  Writer w{s, {}, 0, r};
  int left = s.Inserted;
  ReadCount(w, s, c[1] != 0, c[2] != 0, v[0]);
  if (s.SwapInits) w.Line(v[3] + " <- 1"), w.Line(v[2] + " <- " + std::string(c[0] == 0 ? "0" : "1"));
  else w.Line(v[2] + " <- " + std::string(c[0] == 0 ? "0" : "1")), w.Line(v[3] + " <- 1");
  w.Maybe(left);
  CountedLoop(w, c[3], v[1], v[0], [&] {
    if (c[4] == 0) {
      w.Line("ESCREVA " + v[2]);
      w.Line(v[4] + " <- " + v[2] + " + " + v[3]);
      w.Line(v[2] + " <- " + v[3]);
      w.Line(v[3] + " <- " + v[4]);
    } else if (c[4] == 1) {
      w.Line("ESCREVA " + v[2]);
      w.Line(v[3] + " <- " + v[2] + " + " + v[3]);
      w.Line(v[2] + " <- " + v[3] + " - " + v[2]);
    } else {
      w.Line(v[4] + " <- " + v[2]);
      w.Line(v[2] + " <- " + v[3]);
      w.Line(v[3] + " <- " + v[4] + " + " + v[3]);
      w.Line("ESCREVA " + v[4]);
    }
    w.Maybe(left);
  });
  if (c[5] != 0) w.Line("ESCREVA " + Text(s, "Fim", "Pronto", "--"));
  return Program("FIBONACCI", s, {v[0], v[1], v[2], v[3], v[4]}, "NUMERICO", w);
}

struct Exercise {
  std::string (*Write)(const Choices&, const Style&, Rng&);
  int Roles;
  std::vector<int> Options;  // how many values each choice takes
};

const Exercise kExercises[] = {
    {SumAverage, 5, {2, 2, 2, 3, 2, 2, 3}},
    {GreatestLeast, 5, {2, 2, 2, 3, 2, 2, 2}},
    {Factorial, 3, {2, 2, 2, 2, 2, 2, 1}},
    {Signs, 6, {2, 2, 2, 3, 3, 2, 1}},
    {Fibonacci, 5, {2, 2, 2, 3, 3, 2, 1}},
};

// The share of the smaller program's fingerprints that the other has: the sweep's other measure.
double Containment(const std::vector<teach::Fingerprint>& a, const std::vector<teach::Fingerprint>& b) {
  std::vector<std::uint64_t> x, y, both;
  for (const auto& f : a) x.push_back(f.Hash);
  for (const auto& f : b) y.push_back(f.Hash);
  std::sort(x.begin(), x.end()), x.erase(std::unique(x.begin(), x.end()), x.end());
  std::sort(y.begin(), y.end()), y.erase(std::unique(y.begin(), y.end()), y.end());
  std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(both));
  const std::size_t smaller = std::min(x.size(), y.size());
  return smaller == 0 ? 0 : static_cast<double>(both.size()) / static_cast<double>(smaller);
}
bool UseContainment = false;
double Share(const std::vector<teach::Fingerprint>& a, const std::vector<teach::Fingerprint>& b) {
  return UseContainment ? Containment(a, b) : teach::Similarity(a, b);
}

struct Figures {
  std::vector<double> Independent, Copies;
  std::vector<double> ByInserted[4];  // the copies by the number of commands inserted
  std::size_t SameChoices = 0;
};

std::string SampleFolder;  // --amostra DIR: the programs of the first class are written there

// One class per exercise and seed: `students` independent solutions and a copy of each.
void Generate(unsigned seed, int students, Figures& f, std::size_t gram = teach::kGram,
              std::size_t window = teach::kWindow) {
  for (const Exercise& e : kExercises) {
    Rng r(seed * 7919u + static_cast<unsigned>(&e - kExercises));
    struct Solution {
      std::vector<int> Codes;  // the normalised tokens
      std::vector<teach::Fingerprint> Prints;
    };
    std::vector<Solution> sols;
    for (int k = 0; k < students; ++k) {
      Choices c;
      for (int n : e.Options) c.push_back(Pick(r, n));
      const Style s = RandomStyle(r, e.Roles);
      // The copy: the same algorithm in the copier's own style, with a few commands inserted.
      Style cs = RandomStyle(r, e.Roles);
      cs.Inserted = 1 + Pick(r, 3);
      const std::string original = e.Write(c, s, r), copied = e.Write(c, cs, r);
      if (!SampleFolder.empty() && seed == 1) {
        const std::string name = SampleFolder + "/" + std::to_string(&e - kExercises) + "_" + std::to_string(k);
        teach::WriteWholeFile(name + ".alg", original);
        teach::WriteWholeFile(name + "_copia.alg", copied);
      }
      const auto tokens = teach::NormalisedTokens(original, false);
      std::vector<int> codes;
      for (const auto& t : tokens) codes.push_back(t.Code);
      sols.push_back({codes, teach::Winnow(tokens, gram, window)});
      const auto copy = teach::Winnow(teach::NormalisedTokens(copied, false), gram, window);
      f.Copies.push_back(Share(sols.back().Prints, copy));
      f.ByInserted[cs.Inserted].push_back(f.Copies.back());
    }
    // Two solutions whose normalised tokens are the same are one algorithm written twice: no
    // reading of the tokens can tell them from a copy, so they are counted apart.
    for (std::size_t a = 0; a < sols.size(); ++a)
      for (std::size_t b = a + 1; b < sols.size(); ++b)
        if (sols[a].Codes == sols[b].Codes) ++f.SameChoices;
        else f.Independent.push_back(Share(sols[a].Prints, sols[b].Prints));
  }
}

void Describe(const char* what, std::vector<double> v, double threshold) {
  std::sort(v.begin(), v.end());
  std::size_t above = 0;
  for (double x : v) above += x >= threshold ? 1 : 0;
  std::printf("%s: %zu pairs, min %.2f, median %.2f, max %.2f; at or above %.2f: %zu\n", what, v.size(), v.front(),
              v[v.size() / 2], v.back(), threshold, above);
  int bins[10] = {};
  for (double x : v) ++bins[std::min(9, static_cast<int>(x * 10))];
  for (int b = 0; b < 10; ++b)
    std::printf("  %3d-%3d%% %6d %s\n", b * 10, b * 10 + 10, bins[b],
                std::string(static_cast<std::size_t>(bins[b] * 50 / static_cast<int>(v.size())), '#').c_str());
}

// The share of each kind at or above a few thresholds.
void Thresholds(const Figures& f) {
  for (int n = 1; n <= 3; ++n) {
    std::size_t found = 0;
    for (double x : f.ByInserted[n]) found += x >= teach::kSimilarityThreshold ? 1 : 0;
    std::printf("  copies with up to %d command(s) inserted: %zu, found %.1f%%\n", n, f.ByInserted[n].size(),
                100.0 * static_cast<double>(found) / static_cast<double>(f.ByInserted[n].size()));
  }
  std::printf("  threshold  independent at or above  copies at or above\n");
  for (int t = 50; t <= 100; t += 5) {
    std::size_t i = 0, c = 0;
    for (double x : f.Independent) i += x >= t / 100.0 ? 1 : 0;
    for (double x : f.Copies) c += x >= t / 100.0 ? 1 : 0;
    std::printf("  %8d%%  %22.1f%%  %17.1f%%\n", t,
                100.0 * static_cast<double>(i) / static_cast<double>(f.Independent.size()),
                100.0 * static_cast<double>(c) / static_cast<double>(f.Copies.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kStudents = 12;
  if (argc > 1 && std::string(argv[1]) == "--varredura") {
    // The calibration half only: for each k-gram and window, the thresholds that leave 95% and 99%
    // of the independent pairs below them, and the copies found at each, for both measures.
    for (bool containment : {false, true})
    for (std::size_t gram : {6, 8, 10, 12, 15})
      for (std::size_t window : {3, 4, 5, 8}) {
        UseContainment = containment;
        Figures f;
        for (unsigned seed = 1; seed <= 20; ++seed) Generate(seed, kStudents, f, gram, window);
        std::sort(f.Independent.begin(), f.Independent.end());
        std::printf("%-7s k %2zu w %zu: median independent %.2f", containment ? "smaller" : "union", gram, window,
                    f.Independent[f.Independent.size() / 2]);
        for (int below : {95, 99}) {
          const double t = f.Independent[f.Independent.size() * static_cast<std::size_t>(below) / 100] + 0.005;
          std::size_t found = 0;
          for (double x : f.Copies) found += x >= t ? 1 : 0;
          std::printf("; %d%% below %.2f, copies there %.1f%%", below, t,
                      100.0 * static_cast<double>(found) / static_cast<double>(f.Copies.size()));
        }
        std::printf(" (same tokens %zu)\n", f.SameChoices);
      }
    return 0;
  }
  if (argc > 2 && std::string(argv[1]) == "--amostra") {
    SampleFolder = argv[2];
    argv += 2, argc -= 2;
  }
  Figures calibration, held_out;
  for (unsigned seed = 1; seed <= 20; ++seed) Generate(seed, kStudents, calibration);
  for (unsigned seed = 101; seed <= 120; ++seed) Generate(seed, kStudents, held_out);
  std::printf("k-gram %zu tokens, window %zu, threshold %.2f\n", teach::kGram, teach::kWindow,
              teach::kSimilarityThreshold);
  std::printf("calibration (seeds 1-20)\n");
  Describe("independent", calibration.Independent, teach::kSimilarityThreshold);
  Describe("copies", calibration.Copies, teach::kSimilarityThreshold);
  std::printf("pairs of the same normalised tokens, left out: %zu\n", calibration.SameChoices);
  Thresholds(calibration);
  std::printf("held out (seeds 101-120)\n");
  Describe("independent", held_out.Independent, teach::kSimilarityThreshold);
  Describe("copies", held_out.Copies, teach::kSimilarityThreshold);
  std::printf("pairs of the same normalised tokens, left out: %zu\n", held_out.SameChoices);
  Thresholds(held_out);
  if (argc > 2) {
    std::vector<std::vector<teach::Fingerprint>> prints;
    for (int i = 1; i < argc; ++i) {
      std::string text;
      alg::PreparedSource p = alg::PrepareSource(argv[i], alg::SourceReading::Auto);
      alg::ReadWholeFile(p.open_name, text);
      prints.push_back(teach::Winnow(teach::NormalisedTokens(text, false)));
    }
    std::vector<double> v;
    for (std::size_t a = 0; a < prints.size(); ++a)
      for (std::size_t b = a + 1; b < prints.size(); ++b) v.push_back(teach::Similarity(prints[a], prints[b]));
    Describe("the programs given", v, teach::kSimilarityThreshold);
  }
  return 0;
}
