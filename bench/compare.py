#!/usr/bin/env python3
"""Side-by-side comparison of algexec with Lua 5.4, C++ (g++ -O2) and Python 3 equivalents.

Each work is one algexec program and its equivalents, which print the same bytes (the run's
own lines included), checked before timing. Every program runs several times; the table shows
medians and the ratios algexec/Lua and algexec/C++. Source reading is measured in-process by
build/release/bench/reading_bench (MB/s at 1, 10 and 100 MB, dump MB/s), start-up as the
median time above /bin/true, and memory as the peak RSS of algexec per source byte.

  python3 bench/compare.py              # the table (builds the release tree first)
  python3 bench/compare.py --runs 7     # more runs per program
  python3 bench/compare.py --callgrind  # instructions per loop pass (stable on a busy machine)

Lua 5.4 comes from Debian's lua5.4 package; the script installs it when missing.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# ALGEXEC=path compares another build (an older commit, say) with the same programs.
ALGEXEC = os.environ.get("ALGEXEC", os.path.join(ROOT, "build", "release", "algexec"))
READING_BENCH = os.path.join(ROOT, "build", "release", "bench", "reading_bench")

HEAD = "Arquivo a ser aberto: ?\bLendo...\nExecutando...\n"
TAIL = "Fazendo dump\n"

# ---- The works: (name, passes, algexec source, Lua, C++ body, Python, typed input) ----------


def loop_work(n):
    alg = f"""ALGORITMO LACO
DECLARE
S, I NUMERICO
FIM_DECLARE
S <- 0
PARA I DE 1 ATE {n}
S <- S + I * 2 - 1
FIM_PARA
ESCREVA S
FIM_ALGORITMO.
"""
    lua = f"""local s = 0.0
for i = 1.0, {n} do s = s + i * 2 - 1 end
io.write(string.format("%.0f\\n", s))
"""
    cpp = f"""double s = 0; for (double i = 1; i <= {n}; i += 1) s = s + i * 2 - 1;
std::printf("%.0f\\n", s);"""
    py = f"""s = 0.0
i = 1.0
while i <= {n}:
    s = s + i * 2 - 1
    i += 1
out.write("%.0f\\n" % s)
"""
    return alg, lua, cpp, py, ""


def while_work(n):
    alg = f"""ALGORITMO ENQUANTO_LACO
DECLARE
A, B, C, N NUMERICO
FIM_DECLARE
ENQUANTO N < {n}
N <- N + 1
A <- A + 1
SE A = 7 ENTAO
A <- 0
FIM_SE
B <- B + 3
SE B >= 11 ENTAO
B <- B - 11
FIM_SE
SE ((A < 3) E (B > 2)) OU NAO (A = B) ENTAO
SE A > B ENTAO
C <- C + 1
SENAO
C <- C + 2
FIM_SE
SENAO
C <- C - 1
FIM_SE
FIM_ENQUANTO
ESCREVA C
FIM_ALGORITMO.
"""
    lua = f"""local a, b, c, n = 0.0, 0.0, 0.0, 0.0
while n < {n} do
  n = n + 1
  a = a + 1
  if a == 7 then a = 0.0 end
  b = b + 3
  if b >= 11 then b = b - 11 end
  if ((a < 3) and (b > 2)) or not (a == b) then
    if a > b then c = c + 1 else c = c + 2 end
  else
    c = c - 1
  end
end
io.write(string.format("%.0f\\n", c))
"""
    cpp = f"""double a = 0, b = 0, c = 0, n = 0;
while (n < {n}) {{
  n = n + 1; a = a + 1; if (a == 7) a = 0; b = b + 3; if (b >= 11) b = b - 11;
  if (((a < 3) & (b > 2)) | !(a == b)) {{ if (a > b) c = c + 1; else c = c + 2; }} else c = c - 1;
}}
std::printf("%.0f\\n", c);"""
    py = f"""a = b = c = n = 0.0
while n < {n}:
    n = n + 1
    a = a + 1
    if a == 7: a = 0.0
    b = b + 3
    if b >= 11: b = b - 11
    if ((a < 3) and (b > 2)) or not (a == b):
        if a > b: c = c + 1
        else: c = c + 2
    else:
        c = c - 1
out.write("%.0f\\n" % c)
"""
    return alg, lua, cpp, py, ""


def text_work(n):
    alg = f"""ALGORITMO TEXTOS
DECLARE
S, T LITERAL
U LITERAL[12]
I, K NUMERICO
FIM_DECLARE
PARA I DE 1 ATE {n}
S <- S + "ab"
T <- "x" + T
U <- S
SE (S = T) ENTAO
K <- K + 1
FIM_SE
SE (U < T) ENTAO
K <- K + 2
FIM_SE
SE (S > U) ENTAO
K <- K + 3
FIM_SE
FIM_PARA
ESCREVA K, " ", S, " ", T, " ", U
FIM_ALGORITMO.
"""
    lua = f"""local s, t, u, k = "", "", "", 0
for i = 1, {n} do
  s = (s .. "ab"):sub(1, 255)
  t = ("x" .. t):sub(1, 255)
  u = s:sub(1, 12)
  if s == t then k = k + 1 end
  if u < t then k = k + 2 end
  if s > u then k = k + 3 end
end
io.write(string.format("%d %s %s %s\\n", k, s, t, u))
"""
    cpp = f"""std::string s, t, u; long k = 0;
for (long i = 1; i <= {n}; ++i) {{
  s += "ab"; if (s.size() > 255) s.resize(255);
  t.insert(0, "x"); if (t.size() > 255) t.resize(255);
  u.assign(s, 0, 12);
  if (s == t) k += 1;
  if (u < t) k += 2;
  if (s > u) k += 3;
}}
std::printf("%ld %s %s %s\\n", k, s.c_str(), t.c_str(), u.c_str());"""
    py = f"""s = t = u = ""
k = 0
for i in range({n}):
    s = (s + "ab")[:255]
    t = ("x" + t)[:255]
    u = s[:12]
    if s == t: k += 1
    if u < t: k += 2
    if s > u: k += 3
out.write("%d %s %s %s\\n" % (k, s, t, u))
"""
    return alg, lua, cpp, py, ""


def write_work(n):
    alg = f"""ALGORITMO LINHAS
DECLARE
I NUMERICO
FIM_DECLARE
PARA I DE 1 ATE {n}
ESCREVA I / 8, " ", I + 0.75
FIM_PARA
FIM_ALGORITMO.
"""
    lua = f"""local w = io.write
for i = 1, {n} do w(string.format("%.10g %.10g\\n", i / 8, i + 0.75)) end
"""
    cpp = f"""for (double i = 1; i <= {n}; i += 1) std::printf("%.10g %.10g\\n", i / 8, i + 0.75);"""
    py = f"""w = out.write
for i in range(1, {n} + 1):
    w("%.10g %.10g\\n" % (i / 8, i + 0.75))
"""
    return alg, lua, cpp, py, ""


def read_work(n):
    alg = f"""ALGORITMO SOMA_LIDA
DECLARE
I, X, S NUMERICO
FIM_DECLARE
PARA I DE 1 ATE {n}
LEIA X
S <- S + X
FIM_PARA
ESCREVA S
FIM_ALGORITMO.
"""
    # Every read prompts "?" and a backspace first.
    lua = f"""local s = 0.0
local r, w = io.read, io.write
for i = 1, {n} do w("?\\b"); io.stdout:flush(); s = s + tonumber(r("l")) end
w(string.format("%.10g\\n", s))
"""
    cpp = f"""double s = 0; char line[300];
for (long i = 1; i <= {n}; ++i) {{
  std::fputs("?\\b", stdout); std::fflush(stdout);
  if (!std::fgets(line, sizeof line, stdin)) return 1;
  s += std::strtod(line, nullptr);
}}
std::printf("%.10g\\n", s);"""
    py = f"""s = 0.0
rd = sys.stdin.readline
for i in range({n}):
    out.write("?\\b"); out.flush()
    s += float(rd())
out.write("%.10g\\n" % s)
"""
    typed = "".join(f"{i % 1000}.25\n" for i in range(n))
    return alg, lua, cpp, py, typed


WORKS = [
    ("counted loop, 10^7 passes", 10_000_000, loop_work),
    ("while loop, 10^7 passes", 10_000_000, while_work),
    ("strings, 10^6 passes", 1_000_000, text_work),
    ("writing 10^6 lines", 1_000_000, write_work),
    ("reading 10^6 numbers", 1_000_000, read_work),
]

# ---- Building and running --------------------------------------------------------------------


def ensure_lua():
    lua = shutil.which("lua5.4")
    if lua:
        return lua
    if os.geteuid() == 0:
        subprocess.run(["apt-get", "install", "-y", "lua5.4"], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lua = shutil.which("lua5.4")
    if not lua:
        sys.exit("lua5.4 is missing (Debian package lua5.4)")
    return lua


def build_tree():
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "-j6"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


def write(path, text, mode="w"):
    with open(path, mode, encoding="latin-1", newline="") as f:
        f.write(text)


def prepare(work_dir, key, alg, lua, cpp, py, typed):
    """Writes the four programs; returns the command of each and the input file."""
    d = os.path.join(work_dir, key)
    os.makedirs(d, exist_ok=True)
    write(os.path.join(d, "prog.alg"), alg)
    write(os.path.join(d, "typed"), "prog.alg\n" + typed)
    write(os.path.join(d, "plain"), typed)
    head = HEAD.replace("\b", "\\b").replace("\n", "\\n")
    tail = TAIL.replace("\n", "\\n")
    write(os.path.join(d, "prog.lua"), f'io.write("{head}")\n' + lua + f'io.write("{tail}")\n')
    write(os.path.join(d, "prog.cpp"),
          "#include <cstdio>\n#include <cstdlib>\n#include <string>\nint main() {\n"
          f'std::fputs("{head}", stdout);\n' + cpp + f'\nstd::fputs("{tail}", stdout);\nreturn 0;\n}}\n')
    write(os.path.join(d, "prog.py"),
          "import sys\nout = sys.stdout\n" + f'out.write("{head}")\n' + py + f'out.write("{tail}")\n')
    subprocess.run(["g++", "-O2", "-o", os.path.join(d, "prog_cpp"), os.path.join(d, "prog.cpp")], check=True)
    return d, {
        "algexec": ([ALGEXEC], "typed"),
        "lua": ([ensure_lua(), "prog.lua"], "plain"),
        "c++": ([os.path.join(d, "prog_cpp")], "plain"),
        "python": ([sys.executable, "prog.py"], "plain"),
    }


def run_once(cmd, d, infile):
    with open(os.path.join(d, infile), "rb") as fin:
        t0 = time.perf_counter()
        p = subprocess.run(cmd, cwd=d, stdin=fin, stdout=subprocess.PIPE)
        return time.perf_counter() - t0, p.stdout


def median_time(cmd, d, infile, runs):
    """Timed with the output going to /dev/null: a reading pipe's wake-ups would add noise."""
    times = []
    for _ in range(runs):
        with open(os.path.join(d, infile), "rb") as fin:
            t0 = time.perf_counter()
            subprocess.run(cmd, cwd=d, stdin=fin, stdout=subprocess.DEVNULL)
            times.append(time.perf_counter() - t0)
    return statistics.median(times)


def interleaved_medians(cmds, d, runs):
    """Medians of runs taken in turns (one of each program, then again), so that a change of
    the machine's speed during the measurement (clock, other work) falls on all of them alike."""
    times = {k: [] for k in cmds}
    for _ in range(runs):
        for k, (cmd, infile) in cmds.items():
            with open(os.path.join(d, infile), "rb") as fin:
                t0 = time.perf_counter()
                subprocess.run(cmd, cwd=d, stdin=fin, stdout=subprocess.DEVNULL)
                times[k].append(time.perf_counter() - t0)
    return {k: statistics.median(v) for k, v in times.items()}


def peak_rss_kb(cmd, d, infile):
    with open(os.path.join(d, infile), "rb") as fin:
        p = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, cwd=d, stdin=fin,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(p.stderr.strip().splitlines()[-1])


def table(args):
    work_dir = tempfile.mkdtemp(prefix="algcompare-")
    rows = []
    print(f"# {os.cpu_count()} cores; medians of {args.runs} runs; g++ -O2; "
          f"{subprocess.run([ensure_lua(), '-v'], capture_output=True, text=True).stdout.strip()}")
    print(f"{'work':28} {'algexec':>9} {'lua':>9} {'c++':>9} {'python':>9} {'alg/lua':>8} {'alg/c++':>8}")
    for i, (name, n, make) in enumerate(WORKS):
        d, cmds = prepare(work_dir, f"w{i}", *make(n))
        outs = {k: run_once(c, d, f)[1] for k, (c, f) in cmds.items()}
        for k, o in outs.items():
            if o != outs["algexec"]:
                print(f"  {name}: {k} prints other bytes than algexec", file=sys.stderr)
        med = interleaved_medians(cmds, d, args.runs)
        rows.append((name, med))
        print(f"{name:28} {med['algexec']:9.3f} {med['lua']:9.3f} {med['c++']:9.3f} {med['python']:9.3f} "
              f"{med['algexec'] / med['lua']:8.2f} {med['algexec'] / med['c++']:8.2f}")

    # Start-up: an empty program against /bin/true.
    d = os.path.join(work_dir, "empty")
    os.makedirs(d)
    write(os.path.join(d, "prog.alg"), "ALGORITMO VAZIO\nFIM_ALGORITMO.\n")
    write(os.path.join(d, "typed"), "prog.alg\n")
    runs = max(100, args.runs * 20)
    alg = median_time([ALGEXEC], d, "typed", runs)
    true = median_time(["/bin/true"], d, "typed", runs)
    print(f"start-up of an empty program: {1000 * (alg - true):.2f} ms above /bin/true "
          f"(medians of {runs}: {1000 * alg:.2f} ms, {1000 * true:.2f} ms)")

    # Reading, in-process: MB/s of scan, parse and check; dump MB/s.
    if os.path.exists(READING_BENCH):
        subprocess.run([READING_BENCH], check=False)

    # Peak memory of a whole run over a 10 MB source (almost nothing runs).
    d = os.path.join(work_dir, "big")
    os.makedirs(d)
    src = generated_source(10_000_000)
    write(os.path.join(d, "prog.alg"), src)
    write(os.path.join(d, "typed"), "prog.alg\n")
    kb = peak_rss_kb([ALGEXEC], d, "typed")
    print(f"peak memory reading a 10 MB source: {kb * 1024 / len(src):.1f} bytes per source byte "
          f"({kb} KB, whole run with its dump)")
    shutil.rmtree(work_dir, ignore_errors=True)


def generated_source(size):
    """Declarations, assignments, nested conditionals and loops; the program runs almost nothing."""
    parts = ["ALGORITMO GERADO\nDECLARE\n"]
    for i in range(0, 2000, 10):
        parts.append(", ".join(f"V{k}" for k in range(i, i + 10)) + " NUMERICO\n")
    parts.append("T, U LITERAL\nOK LOGICO\nFIM_DECLARE\nSE OK ENTAO\n")
    total = sum(map(len, parts))
    i = 0
    while total < size:
        a, b, c = i % 2000, (i * 7 + 3) % 2000, (i * 13 + 5) % 2000
        chunk = (f"V{a} <- (V{b} + {i}) * 0.5 - V{c} / 3 {{ comentario }}\n"
                 f"SE (V{a} > V{b}) E NAO OK ENTAO\nT <- \"texto \"\"citado\"\" \" + U\n"
                 f"SENAO\nPARA V{c} DE 1 ATE 10\nOK <- (V{c} >= V{a}) OU (T <> \"x\")\nFIM_PARA\nFIM_SE\n"
                 f"ENQUANTO V{b} < 0\nV{b} <- V{b} + 1\nFIM_ENQUANTO\n")
        parts.append(chunk)
        total += len(chunk)
        i += 1
    parts.append("FIM_SE\nFIM_ALGORITMO.\n")
    return "".join(parts)


def instructions(cmd, d, infile):
    out = os.path.join(d, "cg.out")
    with open(os.path.join(d, infile), "rb") as fin:
        p = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + cmd,
                           cwd=d, stdin=fin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in p.stderr.splitlines():
        if "Collected" in line:
            return int(line.split(":")[-1].strip().replace(",", ""))
    raise RuntimeError(p.stderr[-2000:])


def callgrind(args):
    if not shutil.which("valgrind"):
        sys.exit("valgrind is missing (Debian package valgrind)")
    work_dir = tempfile.mkdtemp(prefix="algcallgrind-")
    print("# instructions per loop pass (callgrind: runs of N and 2N passes, difference / N)")
    print(f"{'work':28} {'algexec':>9} {'lua':>9} {'c++':>9}")
    for i, (name, n, make) in enumerate(WORKS[:3]):
        small = 100_000
        counts = {}
        for k, passes in (("a", small), ("b", 2 * small)):
            d, cmds = prepare(work_dir, f"w{i}{k}", *make(passes))
            counts[k] = {key: instructions(c, d, f) for key, (c, f) in cmds.items() if key != "python"}
        per = {key: (counts["b"][key] - counts["a"][key]) / small for key in counts["a"]}
        print(f"{name:28} {per['algexec']:9.1f} {per['lua']:9.1f} {per['c++']:9.1f}")
    shutil.rmtree(work_dir, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--callgrind", action="store_true")
    ap.add_argument("--no-build", action="store_true")
    args = ap.parse_args()
    if not args.no_build:
        build_tree()
    ensure_lua()
    if args.callgrind:
        callgrind(args)
    else:
        table(args)


if __name__ == "__main__":
    main()
