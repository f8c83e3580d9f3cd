#!/usr/bin/env python3
"""Checks the include graph of the engine's sources.

Folders form layers, from the ground up:
    base -> board -> gen -> eval -> search -> uci, book -> shell, tools
A file may include headers of its own folder and of lower layers only. Between
two folders of the same layer includes may run one way, never both. No unit
(a header together with its .cpp) may reach itself through its includes.
The tests may include anything and are left out.

Exit status 0 when the graph is clean, 1 with one line per fault otherwise.
"""
import os
import re
import sys

LAYERS = {
    "base": 0,
    "board": 1,
    "gen": 2,
    "eval": 3,
    "search": 4,
    "uci": 5,
    "book": 5,
    "shell": 6,
    "tools": 6,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder(path):
    return path.split("/", 1)[0]


def unit(path):
    return os.path.splitext(path)[0]


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    os.chdir(root)
    sources = []
    for top in LAYERS:
        for dirpath, _, names in os.walk(top):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    sources.append(os.path.join(dirpath, name).replace(os.sep, "/"))
    sources.sort()

    faults = []
    units = {}  # unit -> set of units it includes
    folders = {}  # folder -> set of folders it includes
    for src in sources:
        with open(src, encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if not m:
                    continue
                target = m.group(1)
                if not os.path.isfile(target):
                    faults.append(f"{src}:{number}: includes {target}, which is not a source of the engine")
                    continue
                a, b = folder(src), folder(target)
                if b not in LAYERS:
                    faults.append(f"{src}:{number}: includes {target} from outside the layers")
                    continue
                if LAYERS[b] > LAYERS[a]:
                    faults.append(f"{src}:{number}: includes {target} of a higher layer ({a} -> {b})")
                if a != b:
                    folders.setdefault(a, set()).add(b)
                if unit(src) != unit(target):
                    units.setdefault(unit(src), set()).add(unit(target))

    for a in sorted(folders):
        for b in sorted(folders[a]):
            if a < b and a in folders.get(b, set()):
                faults.append(f"folders {a}/ and {b}/ include each other")

    # Cycles between units: depth-first search with colours.
    state = {}
    stack = []

    def visit(u):
        state[u] = 1
        stack.append(u)
        for v in sorted(units.get(u, ())):
            if state.get(v) == 1:
                cycle = stack[stack.index(v):] + [v]
                faults.append("include cycle: " + " -> ".join(cycle))
            elif v not in state:
                visit(v)
        stack.pop()
        state[u] = 2

    for u in sorted(units):
        if u not in state:
            visit(u)

    for line in faults:
        print(line)
    if faults:
        print(f"{len(faults)} include fault(s)", file=sys.stderr)
        return 1
    print("Includes: layering and cycles clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
