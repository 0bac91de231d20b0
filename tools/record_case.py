#!/usr/bin/env python3
"""Records a program case from the programs' current behaviour, for review before commit.

usage: record_case.py CASE_DIR [full|lite|both]

CASE_DIR must already hold files/ (the source, usually files/prog.alg) and input (what is
typed). The script runs the chosen programs in a scratch folder and writes expected.out,
expected.dmp and status (with -lite variants where the reduced program differs; an empty
expected-lite.derived where its output differs only in the closing lines; a large dump as
expected.dmp.sha256; see tests/run_case.sh). Every
recorded file must be read and checked by hand: a recording is only as right as the review.
"""
import hashlib, os, shutil, subprocess, sys, tempfile

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
progs = {"full": os.path.join(top, "build/release/algexec"),
         "lite": os.path.join(top, "build/release/algexec-lite")}

def run(prog, case):
    work = tempfile.mkdtemp()
    try:
        if os.path.isdir(os.path.join(case, "files")):
            shutil.copytree(os.path.join(case, "files"), work, dirs_exist_ok=True)
        if os.path.isfile(os.path.join(case, "generate")):
            subprocess.run(["bash", os.path.join(case, "generate")], cwd=work, check=True)
        inp = os.path.join(case, "input")
        data = open(inp, "rb").read() if os.path.exists(inp) else b""
        p = subprocess.run([prog], input=data, cwd=work, capture_output=True, timeout=60)
        dump_path = os.path.join(work, "PROG.DMP")
        dump = open(dump_path, "rb").read() if os.path.isfile(dump_path) else None
        return p.stdout, dump, p.returncode
    finally:
        shutil.rmtree(work)

BIG_DUMP = 1 << 20

def derived_lite(out):
    """The reduced program's output when it differs from the full one's only at the close."""
    tail = b"Fazendo dump\n"
    return out[:-len(tail)] + b"Fazendo dump...\nPronto.\n" if out.endswith(tail) else out

def main():
    case = sys.argv[1]
    which = sys.argv[2] if len(sys.argv) > 2 else "both"
    names = ["full", "lite"] if which == "both" else [which]
    results = {n: run(progs[n], case) for n in names}
    base = names[0]
    out, dump, status = results[base]
    suffix = "" if base == "full" else "-lite"
    open(os.path.join(case, "expected%s.out" % suffix), "wb").write(out)
    if dump is not None:
        name = os.path.join(case, "expected%s.dmp" % ("" if base == "full" else "-lite"))
        if len(dump) > BIG_DUMP:  # a large dump is kept as its hash
            open(name + ".sha256", "w").write(hashlib.sha256(dump).hexdigest() + "  expected.dmp\n")
        else:
            open(name, "wb").write(dump)
    if status != 0:
        open(os.path.join(case, "status" + suffix), "w").write("%d\n" % status)
    if len(names) == 2:
        lout, ldump, lstatus = results["lite"]
        if lout == derived_lite(out):  # the closing lines are the only difference
            open(os.path.join(case, "expected-lite.derived"), "w").close()
        else:
            open(os.path.join(case, "expected-lite.out"), "wb").write(lout)
        if ldump != dump and ldump is not None:
            open(os.path.join(case, "expected-lite.dmp"), "wb").write(ldump)
        if lstatus != status:
            open(os.path.join(case, "status-lite"), "w").write("%d\n" % lstatus)
    for n in names:
        o, d, s = results[n]
        print("==", n, "status", s)
        sys.stdout.write(o.decode("cp850"))
        if d is not None:
            print("-- PROG.DMP")
            sys.stdout.write(d.decode("cp850").replace("\r\n", "\n"))

main()
