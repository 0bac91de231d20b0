// Runs one program in-process either by the tree walk or by the compiled form, and records
// what a person and the dump would see: the console output, the way the run ended, and the
// final value of every variable of the tree, bit for bit. The walker-versus-compiled test
// and the run fuzz target compare two such records.
//
// Fatal stops must reach the caller as exceptions: set FatalExitHook to a function that
// throws TwinStop before the first run.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <sys/mman.h>
#include <unistd.h>

#include "driver/dialect.h"
#include "driver/run_state.h"
#include "dump/dump.h"
#include "interp/interp.h"
#include "interp/walk.h"
#include "interp/code.h"
#include "interp/hooks.h"
#include "lexer/scanner.h"
#include "model/arena.h"
#include "model/tree.h"
#include "parser/engine.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/stack.h"

struct TwinStop {
  int status;
};

[[noreturn]] inline void ThrowTwinStop(int status) { throw TwinStop{status}; }

// Prepared: the compiled form, the form the programs run.
enum class TwinMode { Walk, Prepared };

// While it lives, the compiled form compiles a block of more than `commands` commands at its
// first entry (0: every block that has commands).
struct LazyBlocksForTest {
  explicit LazyBlocksForTest(std::size_t commands) : saved(LazyBlockCommands) { LazyBlockCommands = commands; }
  ~LazyBlocksForTest() { LazyBlockCommands = saved; }
  LazyBlocksForTest(const LazyBlocksForTest&) = delete;
  LazyBlocksForTest& operator=(const LazyBlocksForTest&) = delete;
  std::size_t saved;
};

struct TwinRecord {
  bool accepted = false;   // the parse accepted the program
  bool prepared = true;    // the compiled form met no shape the checker never lets through (Prepared mode)
  int status = 0;          // 0, or the status of the stop that ended the run
  std::string output;      // what the run wrote on the console
  std::string values;      // every variable's type and value bytes, in tree order
  std::string dump;        // PROG.DMP after the run
  int dump_status = -1;    // the status of a stop while the dump was written, or -1
  std::string events;      // what the run wrote on the event channel, when it was open
};

// The event channel of a twin run: closed, open, or open in step mode with a number of steps.
inline constexpr std::int64_t kChannelClosed = -2;
inline constexpr std::int64_t kChannelOpen = -1;

namespace twin {

inline int MemFile(const std::string& bytes) {
  int fd = ::memfd_create("twin", 0);
  if (fd < 0) __builtin_trap();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) __builtin_trap();
    done += static_cast<std::size_t>(w);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

inline std::string ReadAll(int fd) {
  std::string out;
  ::lseek(fd, 0, SEEK_SET);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

inline void AddValue(std::string& out, const ValueRecord* v) {
  out.append(v->NameView());
  out.push_back(':');
  out.push_back(static_cast<char>('0' + v->VarType));
  switch (v->VarType) {
    case vtReal:
      out.append(reinterpret_cast<const char*>(&v->RealValue), sizeof v->RealValue);
      break;
    case vtString:
      out.append(reinterpret_cast<const char*>(v->Text), 1u + v->Text[0]);
      break;
    case vtBoolean:
      out.push_back(static_cast<char>(v->BoolValue));
      break;
    default:
      break;
  }
  out.push_back('|');
}

inline void AddExpression(std::string& out, const Expression* e) {
  // Iterative over the left spine: deep trees lean left.
  for (; e != nullptr; e = e->Left) {
    if (e->Kind == ekValue) {
      AddValue(out, e->Value);
      return;
    }
    AddExpression(out, e->Right);
  }
}

inline void AddRoutine(std::string& out, const Routine* r);

inline void AddCommands(std::string& out, const Routine* r) {
  if (r == nullptr || r->Commands == nullptr) return;
  // Every field of every command, in the order of its record: its variables, the leaves of its
  // expressions and its blocks (a conditional's two branches are walked in its Blocks).
  for (const Command* c = r->Commands->First; c != nullptr; c = c->Next) {
    ForEachField(c, [&](std::string_view, auto value) {
      using Field = decltype(value);
      if (value == nullptr) return;
      if constexpr (std::is_same_v<Field, VarList*>) {
        for (const Variable* v = value->First; v != nullptr; v = v->Next) {
          if (v->VarType == vtExpression) AddExpression(out, v->Expr);
          else AddValue(out, v);
        }
      } else if constexpr (std::is_same_v<Field, ValueRecord*>) {
        AddValue(out, value);
      } else if constexpr (std::is_same_v<Field, Expression*>) {
        AddExpression(out, value);
      } else if constexpr (std::is_same_v<Field, RoutineList*>) {
        for (const Routine* b = value->First; b != nullptr; b = b->Next) AddRoutine(out, b);
      }
    });
  }
}

inline void AddRoutine(std::string& out, const Routine* r) {
  if (r == nullptr) return;
  if (r->Vars != nullptr && r->Vars->Owner == r)  // a block's list is its routine's
    for (const Variable* v = r->Vars->First; v != nullptr; v = v->Next) AddValue(out, v);
  AddCommands(out, r);
}

struct Job {
  TwinMode mode;
  TwinRecord* record;
  int status = -1;
};

inline void RunJob(void* p) {
  Job* j = static_cast<Job*>(p);
  try {
    if (j->mode == TwinMode::Walk) {
      RunProgram(ProgramRoot);
    } else {
      RunCompiled(CompileProgram(ProgramRoot));
    }
  } catch (const TwinStop& stop) {
    j->status = stop.status;
    Hooks.On = false;  // the stopped run never reached its end, which switches them off
  }
  if (j->mode == TwinMode::Prepared) j->record->prepared = UnexpectedShapes() == 0;
}

// A folder of this process's own for the dumps of its twin runs, made on first use: nothing
// else in the temporary folder can meet them there.
// The name is a plain array, so that it outlives every object when the folder is removed at
// exit; a forked child (a death test) leaves the folder to its parent.
inline char DumpFolderName[] = "/tmp/twin-dumps-XXXXXX";
inline pid_t DumpFolderOwner = 0;
inline std::string DumpFolder() {
  if (DumpFolderOwner == 0) {
    if (::mkdtemp(DumpFolderName) == nullptr) __builtin_trap();
    DumpFolderOwner = ::getpid();
    std::atexit([] {
      if (::getpid() == DumpFolderOwner) ::rmdir(DumpFolderName);
    });
  }
  return DumpFolderName;
}

struct DumpJobData {
  std::string path;
  int status = -1;
};

inline void DumpJob(void* p) {
  DumpJobData* d = static_cast<DumpJobData*>(p);
  try {
    DumpProgram(ProgramRoot, d->path);
  } catch (const TwinStop& stop) {
    d->status = stop.status;
  }
}

}  // namespace twin

// Reads source in the dialect and, when it is accepted, runs it with typed as what is typed,
// limited to step_budget blocks when that is not negative (fuzzing builds only), with the
// event channel as `channel` says (kChannelClosed, kChannelOpen, or the steps of step mode).
// Forgets every earlier tree first.
inline TwinRecord TwinRun(const std::string& source, const std::string& typed, const Dialect& dialect,
                          TwinMode mode, [[maybe_unused]] std::int64_t step_budget = -1,
                          std::int64_t channel = kChannelClosed) {
  TwinRecord record;
  BeginRun(dialect);
  int events_fd = -1;
  if (channel != kChannelClosed) {
    events_fd = ::memfd_create("twin-events", 0);
    ::setenv("ALGEXEC_EVENTOS", std::to_string(events_fd).c_str(), 1);
    if (channel >= 0) ::setenv("ALGEXEC_PASSOS", std::to_string(channel).c_str(), 1);
    events::Open(dialect.Program);
    ::unsetenv("ALGEXEC_EVENTOS");
    ::unsetenv("ALGEXEC_PASSOS");
  }

  std::fflush(stdout);
  ConsoleFlushQuietly();
  const int saved_stdout = ::dup(1);
  const int out_fd = ::memfd_create("twin-out", 0);
  ::dup2(out_fd, 1);
  // Standard output comes back however this function is left.
  struct Restore {
    int saved, out;
    ~Restore() {
      ConsoleFlushQuietly();
      ::dup2(saved, 1);
      ::close(saved);
      ::close(out);
    }
  } restore{saved_stdout, out_fd};
  SourceFile = new InputStream(twin::MemFile(source));
  InputStream* typed_stream = new InputStream(twin::MemFile(typed));
  SetStdinStream(typed_stream);
  try {
    record.accepted = yyparse() == 0;
  } catch (const TwinStop& stop) {
    record.status = stop.status;
  }
  CloseSourceFile(SourceFile);
  if (record.accepted) {
#if defined(ALG_FUZZ)
    Exec.StepBudget = step_budget;
#endif
    twin::Job job{mode, &record};
    RunWithStack(WalkStackBytes(MaxExprDepth), twin::RunJob, &job);
    if (job.status >= 0) record.status = job.status;
#if defined(ALG_FUZZ)
    Exec.StepBudget = -1;
#endif
    ConsoleFlushQuietly();
    record.output = twin::ReadAll(out_fd);
    record.values.push_back(Exec.Break ? 'B' : '-');
    twin::AddRoutine(record.values, ProgramRoot);
    twin::DumpJobData dump{twin::DumpFolder() + "/PROG.DMP"};
    RunWithStack(WalkStackBytes(MaxExprDepth), twin::DumpJob, &dump);
    record.dump_status = dump.status;
    int dump_fd = ::open(dump.path.c_str(), O_RDONLY);
    if (dump_fd >= 0) {
      record.dump = twin::ReadAll(dump_fd);
      ::close(dump_fd);
    }
    ::unlink(dump.path.c_str());
  }
  SetStdinStream(nullptr);
  if (typed_stream->fd() >= 0) typed_stream->Close();
  delete typed_stream;
  if (events_fd >= 0) {
    events::Flush();
    record.events = twin::ReadAll(events_fd);
    ::close(events_fd);
    Run.Channel = {};  // closed: nothing after this run writes to the descriptor
  }
  return record;
}
