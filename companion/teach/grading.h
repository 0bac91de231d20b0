// The grading side of `alg corrige`: a case's settings file, the matching rules, the LEIA
// marks of hand-written expected files, the diff shown for a failed run, grades, and the
// reader of the CSV reports that `--juntar` puts together. The case format is docs/casos.md.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace teach {

enum class RuleKind { rkExact, rkFlexible, rkNumbers, rkWords, rkRegex };

struct Matching {
  RuleKind Kind = RuleKind::rkExact;
  double Tolerance = 0;  // rkNumbers
};

// "exata", "flexivel", "numeros 0,01", "palavras", "regex".
bool ParseRule(std::string_view text, Matching& out);
std::string RuleName(const Matching& m);

// A case's own settings (NOME.caso, or `caso` in a case folder).
struct CaseSettings {
  double Weight = 1;
  bool HasRule = false;
  Matching Rule;
  bool Partial = false;
  double Seconds = 0;  // 0: the run's own limit
  std::string Message;  // UTF-8
  bool Hidden = false;  // oculto: sim: counted, its input and expected output never shown to the student
};

// Reads "chave: valor" lines; on an error `why` names the file and the line.
bool ParseCaseSettings(std::string_view text, const std::string& file, CaseSettings& out, std::string& why);

// Seconds or a weight as a teacher writes them: "2", "0,5", "1.5".
bool ParseDecimal(std::string s, double& out);
// A number as reports show it: at most two decimals, a decimal comma, no trailing zeros.
std::string ShowNumber(double v);

// ---- LEIA marks ----
// The expected text of a hand-written file (UTF-8, or cp850 when not valid UTF-8) in cp850,
// CR LF made LF, and every written form of the mark ("«?»", "?␈") made "?" + byte 8.
std::string ExpectedFromFile(std::string_view bytes);
bool HasMarks(std::string_view cp850);
std::string WithoutMarks(std::string_view cp850);
// The model's output as a .saida file: UTF-8, marks written "«?»".
std::string SaidaFile(std::string_view cp850);

// A cp850 output line as reports show it: UTF-8, the mark as "«?»", control bytes visible.
std::string ShowLine(std::string_view cp850);

// ---- Comparing ----
struct Verdict {
  double Credit = 0;   // 1 passed, 0 failed, between: partial credit
  std::string Diff;    // UTF-8, several lines: what differs, in the program's own text
};

// Compares one output (cp850, the program's own part) with each accepted output; the best
// credit wins. `partial` allows partial credit where the rule gives it.
Verdict Compare(const Matching& rule, bool partial, const std::vector<std::string>& accepted,
                std::string_view got);

// The diff of two texts line by line, in their own words: the first differing line and up to
// two after it, the first differing character marked, long lines cut around it.
std::string LineDiff(std::string_view expected, std::string_view got, std::string_view expected_key,
                     std::string_view got_key);

// ---- Order ----
// Natural order: digits compared as numbers ("n2" before "n10").
bool NaturalLess(const std::string& a, const std::string& b);

// ---- Reports read back ----
// One run as every report holds it.
struct RunRecord {
  std::string Program;
  std::string CaseName;
  std::string Label;    // "ok", "rejeitado", "erro de execução", "tempo esgotado", ...
  std::string Detail;   // UTF-8, may hold line ends (the diff)
  std::string Fault;    // the checker's own failure (never in a report)
  double Credit = 0;
  double Weight = 1;
  std::string Message;  // the case's message to the student, shown when it fails
  bool Hidden = false;  // a hidden case: the reports for students name it only
  // The mistake behind a failed run, from the event channel (not kept in the CSV report):
  // the row code of the first reading error or limit, or the run-time error's number.
  std::string MistakeKind{};  // "leitura", "execucao" or empty
  std::string MistakeCode{};  // "tipos_incompativeis", "200"
  std::string MistakeText{};  // the reading report's text (empty for a run-time error)
  std::int64_t MistakeLine = 0;
  std::string MistakeSource{};  // UTF-8: that line of the program, or the command under way
  double Seconds = -1;  // the run's CPU time; -1: not known (a report read back)
};

// What one CSV report holds: its runs and the correction they belong to.
struct ReportPart {
  std::vector<RunRecord> Runs;
  int Part = 1, Parts = 1;  // --parte K/N
  double MaxGrade = 10;
  std::string Exercise, Options;
  bool Partial = false;    // the correction was interrupted: not every run is in it
  std::string CasesHash;   // of the case folder's contents (and the model's): parts join only alike
};

// The CSV report as `alg corrige --csv` writes it (bytes in), parsed; false with `why` when it
// is not one. The one reader of `--juntar`.
bool ParseReport(std::string_view bytes, ReportPart& out, std::string& why);

// The lines of a text, without their line ends; a last line without one is kept.
std::vector<std::string> SplitLines(std::string_view s);
// The CSV report of `part` (the inverse of ParseReport). `grades` maps each program to its grade.
std::string CsvReport(const ReportPart& part, const std::vector<std::pair<std::string, double>>& grades);

// A CSV cell: quoted where needed, a leading apostrophe where a spreadsheet would take it
// for a formula (=, +, -, @, a tab, a carriage return, and an apostrophe itself, so that
// reading back is exact), line
// ends and backslashes written \n and \\ so that each record is one line.
std::string CsvCell(std::string_view text);
std::string CsvCellValue(std::string_view cell);  // the inverse of CsvCell on an unquoted field

}  // namespace teach
