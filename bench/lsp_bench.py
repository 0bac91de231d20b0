#!/usr/bin/env python3
"""How long `alg lsp` takes to answer a change with its diagnostics, on a 1,000-line program.

Usage: python3 bench/lsp_bench.py [build/release/alg] [changes]

Three texts of 1,000 lines each: an accepted program (one reading by the interpreter), a program
with a misspelt name near its end whose corrected line the server reads again before it offers
the fix (two readings), and one with an error near its start. For each, the server gets the
text once and then `changes` whole-text changes (each waits for its diagnostics, as a client
typing one key at a time would); printed: median and slowest time from the change sent to its
diagnostics received, in milliseconds.
"""
import json
import statistics
import subprocess
import sys
import time


def program(mistake):
    lines = ["ALGORITMO GRANDE", "DECLARE", "I, S, T NUMERICO", "NOME LITERAL[20]", "OK LOGICO", "FIM_DECLARE",
             "S <- 0", "T <- 0"]
    n = 0
    while len(lines) + 9 <= 990:
        n += 1
        lines += [f"PARA I DE 1 ATE {n} PASSO 1",
                  "  SE (S + I) > 100 ENTAO",
                  "    S <- S - I * 2",
                  "  SENAO",
                  "    S <- S + I",
                  "  FIM_SE",
                  "FIM_PARA",
                  f'NOME <- "volta {n}: até aqui"',
                  "T <- T + S / 2"]
    if mistake == "early":
        lines[7] = "T <- T +"
    lines.append("OK <- S > T")
    lines.append("ESCREVA NOM, S" if mistake == "late" else "ESCREVA NOME, S")
    while len(lines) < 999:
        lines.append("T <- T + 1")
    lines.append("FIM_ALGORITMO.")
    return "\n".join(lines) + "\n"


class Client:
    def __init__(self, alg):
        self.p = subprocess.Popen([alg, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 1

    def send(self, obj):
        body = json.dumps(obj).encode()
        self.p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.p.stdin.flush()

    def receive(self):
        head = b""
        while not head.endswith(b"\r\n\r\n"):
            c = self.p.stdout.read(1)
            if not c:
                raise SystemExit("lsp_bench: the server ended")
            head += c
        length = int(head.split(b":")[1].split(b"\r")[0])
        return json.loads(self.p.stdout.read(length))

    def request(self, method, params):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        while True:
            m = self.receive()
            if m.get("id") == self.next_id:
                return m

    def diagnostics(self):
        while True:
            m = self.receive()
            if m.get("method") == "textDocument/publishDiagnostics":
                return m["params"]["diagnostics"]


def measure(alg, text, changes):
    c = Client(alg)
    c.request("initialize", {"capabilities": {}})
    c.send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
    uri = "file:///bench/grande.alg"
    c.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
            "params": {"textDocument": {"uri": uri, "languageId": "alg", "version": 1, "text": text}}})
    found = c.diagnostics()
    times = []
    for v in range(changes):
        changed = text + ("" if v % 2 == 0 else " ")  # every other change adds a blank at the end
        start = time.perf_counter()
        c.send({"jsonrpc": "2.0", "method": "textDocument/didChange",
                "params": {"textDocument": {"uri": uri, "version": v + 2}, "contentChanges": [{"text": changed}]}})
        c.diagnostics()
        times.append((time.perf_counter() - start) * 1000)
    fixes = 0
    if found:
        line = found[0]["range"]["start"]["line"]
        r = c.request("textDocument/codeAction", {"textDocument": {"uri": uri},
                      "range": {"start": {"line": line, "character": 0}, "end": {"line": line, "character": 0}},
                      "context": {"diagnostics": found}})
        fixes = len(r["result"])
    c.request("shutdown", None)
    c.send({"jsonrpc": "2.0", "method": "exit"})
    c.p.wait()
    return found, fixes, times


def main():
    alg = sys.argv[1] if len(sys.argv) > 1 else "build/release/alg"
    changes = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    for name, mistake in (("accepted", None), ("misspelt name at line 991, fix re-read", "late"),
                          ("error at line 8", "early")):
        text = program(mistake)
        assert text.count("\n") == 1000
        found, fixes, times = measure(alg, text, changes)
        what = ", ".join(f"{d['code']} at line {d['range']['start']['line'] + 1}" for d in found) or "no diagnostic"
        what += f" ({fixes} fix)" if found else ""
        print(f"{name:40} {what:40} median {statistics.median(times):6.1f} ms   slowest {max(times):6.1f} ms")


main()
