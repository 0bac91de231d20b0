#!/usr/bin/env python3
"""Checks a flowchart SVG against what it must show: `check_svg.py FILE.svg EXPECTED`, where
each line of EXPECTED is `id shape label` (shape: oval, parallelogram, box, diamond; the label
as the node shows it, its lines joined by one blank), `edge FROM TO LABEL` for an arrow with a
label (Sim, Não), or `back FROM TO` for an arrow drawn back to a loop's test. Every node of the
drawing that has an id must be listed."""
import re
import sys
import xml.etree.ElementTree as ET

NS = {"s": "http://www.w3.org/2000/svg"}


def shape_of(g):
    if g.find(".//s:ellipse", NS) is not None:
        return "oval"
    poly = g.find(".//s:polygon", NS)
    if poly is None:
        return "?"
    pts = [tuple(map(float, p.split(","))) for p in poly.get("points").split()]
    if len(pts) == 5 and pts[0] == pts[-1]:
        pts = pts[:4]
    if len(pts) != 4:
        return "?"
    xs = sorted({round(x, 1) for x, _ in pts})
    ys = sorted({round(y, 1) for _, y in pts})
    if len(xs) == 2 and len(ys) == 2:
        return "box"
    if len(xs) == 3 and len(ys) == 3:
        return "diamond"
    if len(ys) == 2 and len(xs) == 4:
        return "parallelogram"
    return "?"


def main():
    svg, expected = sys.argv[1], sys.argv[2]
    root = ET.parse(svg).getroot()
    nodes, edges = {}, []
    for g in root.iter("{http://www.w3.org/2000/svg}g"):
        cls = g.get("class", "").split()
        if "node" in cls and not re.fullmatch(r"node\d+", g.get("id", "")):
            label = " ".join(t.text or "" for t in g.findall(".//s:text", NS))
            nodes[g.get("id")] = (shape_of(g), label)
        elif "edge" in cls:
            title = g.find("s:title", NS).text
            a, b = title.split("->")
            label = " ".join((t.text or "").strip() for t in g.findall("s:text", NS))
            edges.append((a, b, label, "volta" in cls))
    fails = []
    listed = set()
    for line in open(expected, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line:
            continue
        kind, _, rest = line.partition(" ")
        if kind == "edge":
            a, b, label = rest.split(" ", 2)
            if (a, b, label) not in [(e[0], e[1], e[2]) for e in edges]:
                fails.append(f"no arrow {a} -> {b} labelled {label!r}")
        elif kind == "back":
            a, b = rest.split(" ")
            if not any(e[0] == a and e[1] == b and e[3] for e in edges):
                fails.append(f"no arrow back {a} -> {b}")
        else:
            shape, _, label = rest.partition(" ")
            listed.add(kind)
            got = nodes.get(kind)
            if got is None:
                fails.append(f"node {kind} missing")
            elif got != (shape, label):
                fails.append(f"node {kind}: {got[0]} {got[1]!r}, expected {shape} {label!r}")
    for n in sorted(set(nodes) - listed):
        fails.append(f"node {n} ({nodes[n][0]} {nodes[n][1]!r}) is not expected")
    for f in fails:
        print("FAIL:", f)
    sys.exit(1 if fails else 0)


main()
