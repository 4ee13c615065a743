#!/usr/bin/env python3
"""Checks the host's layers: every `#include "MODULE/..."` in the C++ files under a source folder
must be allowed by the layer table (scripts/layers/host_layers.txt).

usage: check_host_layers.py [--table TABLE] [--waivers WAIVERS] [SRC]

Fails (exit 1, one line per fault) on an include the table does not allow, on a folder of SRC
the table does not place, on an include of a folder that is no module, on a cycle in the table,
and on a waiver that no longer matches an include of the tree.

A waiver is one line "FILE -> MODULE/HEADER" (FILE relative to SRC): a known back edge that
another change removes; it fails as stale once that include is gone, so it cannot outlive it.
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")


def read_table(path):
    """{module: set of modules it may include} and the faults of the table itself."""
    table, faults = {}, []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, colon, rest = line.partition(":")
            name = name.strip()
            if not colon or not name or " " in name:
                faults.append(f"{path}:{number}: expected 'module: modules it may include'")
                continue
            if name in table:
                faults.append(f"{path}:{number}: {name} is listed twice")
            table[name] = set(rest.split()) - {name}
    for name, targets in sorted(table.items()):
        for target in sorted(targets - table.keys()):
            faults.append(f"{path}: {name} may include {target}, which the table does not place")
    faults.extend(f"{path}: the table has a cycle: {' -> '.join(cycle)}"
                  for cycle in find_cycles(table))
    return table, faults


def find_cycles(table):
    """One cycle per strongly tangled group, as a list of modules ending where it began."""
    cycles, state = [], {}

    def visit(name, trail):
        state[name] = "open"
        for target in sorted(table.get(name, ())):
            if state.get(target) == "open":
                cycles.append(trail[trail.index(target):] + [target])
            elif target not in state:
                visit(target, trail + [target])
        state[name] = "done"

    for name in sorted(table):
        if name not in state:
            visit(name, [name])
    return cycles


def read_waivers(path):
    waivers = set()
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    source, _, header = line.partition("->")
                    waivers.add((source.strip(), header.strip()))
    return waivers


def includes_of(src):
    """(file relative to SRC, its module, included module, included path) for every include."""
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src)
            module = relative.split(os.sep, 1)[0]
            if module == relative:
                continue  # a file directly in SRC belongs to no module
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                yield relative, module, match.group(1), f"{match.group(1)}/{match.group(2)}"


def check(src, table_path, waivers_path):
    table, faults = read_table(table_path)
    waivers = read_waivers(waivers_path)
    used_waivers = set()
    modules = {entry for entry in os.listdir(src) if os.path.isdir(os.path.join(src, entry))}
    for module in sorted(modules - table.keys()):
        faults.append(f"src/{module}: a folder the layer table does not place ({table_path})")
    for relative, module, target, header in includes_of(src):
        if target == module or module not in table:
            continue
        if target not in modules:
            faults.append(f"{relative}: includes \"{header}\", but {target} is no module of src")
        elif target not in table[module]:
            if (relative, header) in waivers:
                used_waivers.add((relative, header))
                continue
            faults.append(f"{relative}: {module} may not include \"{header}\" (the layer table "
                          f"lets {module} include: {' '.join(sorted(table[module])) or 'nothing'})")
    for relative, header in sorted(waivers - used_waivers):
        faults.append(f"waiver no longer needed, remove it from {waivers_path}: "
                      f"{relative} -> {header}")
    return faults


def report(faults, check_name, passed):
    """Prints FAULTS one a line, or PASSED when there are none; the exit status of a check."""
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{check_name}: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print(f"{check_name}: {passed}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("src", nargs="?", default=os.path.join(HERE, "..", "..", "src"))
    parser.add_argument("--table", default=os.path.join(HERE, "host_layers.txt"))
    parser.add_argument("--waivers", default=os.path.join(HERE, "host_layers_waivers.txt"))
    args = parser.parse_args()
    faults = check(os.path.normpath(args.src), args.table, args.waivers)
    return report(faults, "layer check", "every include follows the layer table")


if __name__ == "__main__":
    sys.exit(main())
