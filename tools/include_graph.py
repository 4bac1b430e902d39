#!/usr/bin/env python3
"""Draws the project's include graph and names its cycles.

A unit is a header and its source together (data/book.h and data/book.cpp are
the unit data/book). A unit depends on another when either of its files
includes the other's header. A cycle is a set of units of one folder that
reach each other through such dependencies.

    python3 tools/include_graph.py                 # the cycles in every folder; exit 1 if any
    python3 tools/include_graph.py --dot > g.dot   # the whole graph for Graphviz
    python3 tools/include_graph.py data screens    # only these folders
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCES = ("base", "data", "backup", "import", "reports", "runtime", "screens", "cli", "web", "app")


def units(root, folders):
    graph = {}
    for folder in folders:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            unit = str(path.relative_to(root).with_suffix(""))
            deps = graph.setdefault(unit, set())
            for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                target = str(pathlib.PurePosixPath(included).with_suffix(""))
                if target != unit:
                    deps.add(target)
    return {u: {d for d in deps if d in graph} for u, deps in graph.items()}


def cycles(graph):
    """Tarjan's strongly connected components with more than one unit."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folders", nargs="*", help="folders to read (default: every production folder)")
    parser.add_argument("--dot", action="store_true", help="print the graph in Graphviz's dot language")
    args = parser.parse_args()
    root = pathlib.Path(__file__).resolve().parent.parent
    folders = args.folders or [f for f in SOURCES if (root / f).is_dir()]
    graph = units(root, folders)
    if args.dot:
        print("digraph includes {")
        for unit, deps in sorted(graph.items()):
            for dep in sorted(deps):
                print(f'  "{unit}" -> "{dep}";')
        print("}")
        return 0
    status = 0
    for folder in folders:
        inside = {u: {d for d in deps if d.startswith(folder + "/")}
                  for u, deps in graph.items() if u.startswith(folder + "/")}
        for component in cycles(inside):
            status = 1
            pairs = sorted(f"{a}<->{b}" for a in component for b in component
                           if a < b and b in graph[a] and a in graph[b])
            print(f"{folder}/: a cycle of {len(component)} units: {' '.join(component)}")
            if pairs:
                print(f"  including each other: {', '.join(pairs)}")
    if status == 0:
        print(f"no include cycle inside {', '.join(f + '/' for f in folders)}")
    return status


if __name__ == "__main__":
    sys.exit(main())
