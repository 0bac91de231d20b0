// The reports of `alg corrige` made for one student and for the next class: the feedback file
// of each student, the comment lines of the evaluation platform, the gradebook export (one row
// per student) and the summary of the class's mistakes. A hidden case (`oculto: sim`) is only
// named in what a student reads. The formats are docs/casos.md.
#pragma once
#include <string>
#include <vector>

#include "teach/grading.h"

namespace teach {

// The note that explains the LEIA mark, once in a report that shows it.
constexpr const char* kReadMarkNote =
    "«?» é a marca do LEIA: o ? e o retrocesso que o interpretador escreve antes de esperar a resposta.";

// One program of the class with its runs, in the order of the cases.
struct StudentRuns {
  std::string Program;  // as the reports show it
  std::string Name;     // the student's name (StudentNames)
  double Grade = 0;
  std::vector<const RunRecord*> Runs;
};

struct ClassInfo {
  std::string Exercise;
  double MaxGrade = 10;
  std::size_t Cases = 0;
};

// Each program's student name: its file name without `.alg`; where several programs have the
// same file name (alunos/ana/ex.alg, alunos/bia/ex.alg), the folder that holds it; where that
// repeats too, the whole path with its `/` made `_`. The names are distinct.
std::vector<std::string> StudentNames(const std::vector<std::string>& programs);

// The feedback file of one student (UTF-8 text, ready to hand out).
std::string FeedbackText(const ClassInfo& info, const StudentRuns& s);

// The evaluation platform's comment lines of one student: a title per program and per failed
// case ("Comment :=>>-..."), the differences preformatted ("Comment :=>>>...") so that the
// caret stays under its character. No grade line and nothing of the class.
std::string VplComments(const ClassInfo& info, const StudentRuns& s);

// The gradebook export: one row per student (aluno,programa,nota,nota_maxima,comentario).
std::string GradebookCsv(const ClassInfo& info, const std::vector<StudentRuns>& students);

// What the class got wrong: the reading errors and the run-time errors (from the event
// channel's codes), in how many programs, with an example each, and the cases that failed
// most. Plain text, or a self-contained HTML page.
std::string MistakesReport(const ClassInfo& info, const std::vector<StudentRuns>& students, bool html);

}  // namespace teach
