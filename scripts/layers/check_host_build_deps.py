#!/usr/bin/env python3
"""Checks the host's build against its layers: every library a module's build files link
(`kavri_module(... DEPS ...)`, `kavri_test(... DEPS ...)`, `target_link_libraries(...)`) must be
one the module's own folder defines or one of a folder the layer table
(scripts/layers/host_layers.txt) lets it include, so that the link graph cannot grow an edge the
include check refuses.

usage: check_host_build_deps.py [--table TABLE] [SRC]

Fails (exit 1, one line per fault) on a link to a kavri_ library of a folder the table does not
allow, and on a link to a kavri_ library that no folder of SRC defines.
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_host_layers  # noqa: E402

CALL = re.compile(r"\b(kavri_module|kavri_test|kavri_fuzz_target|target_link_libraries|add_library)"
                  r"\s*\(", re.IGNORECASE)
LIBRARY = re.compile(r"kavri_[a-z0-9_]+")
WITH_DEPS = ("kavri_module", "kavri_test", "kavri_fuzz_target")


def calls(text):
    """(command, its arguments) for every call of CALL in a CMake text, comments left out."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in CALL.finditer(text):
        depth, end = 1, match.end()
        while depth and end < len(text):
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        yield match.group(1).lower(), text[match.end():end - 1].split()


def build_files(src):
    """(file relative to SRC, its module) for every CMakeLists.txt and *.cmake under SRC."""
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                relative = os.path.relpath(os.path.join(folder, name), src)
                if os.sep in relative:
                    yield relative, relative.split(os.sep, 1)[0]


def check(src, table_path):
    table, faults = check_host_layers.read_table(table_path)
    defined, links = {}, []
    for relative, module in build_files(src):
        with open(os.path.join(src, relative), encoding="utf-8") as f:
            text = f.read()
        for command, args in calls(text):
            if not args:
                continue
            if command == "kavri_module":
                defined[f"kavri_{args[0]}"] = module
            elif command == "add_library" and LIBRARY.fullmatch(args[0]):
                defined[args[0]] = module
            if command in WITH_DEPS:
                deps = args[args.index("DEPS") + 1:] if "DEPS" in args else []
            elif command == "target_link_libraries":
                deps = args[1:]
            else:
                continue
            links.extend((relative, module, dep) for dep in deps if LIBRARY.fullmatch(dep))
    for relative, module, dep in links:
        owner = defined.get(dep)
        if owner is None:
            faults.append(f"{relative}: links {dep}, which no folder of src defines")
        elif owner != module and owner not in table.get(module, ()):
            faults.append(f"{relative}: {module} links {dep} of {owner} (the layer table lets "
                          f"{module} include: {' '.join(sorted(table.get(module, ()))) or 'nothing'})")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("src", nargs="?", default=os.path.join(HERE, "..", "..", "src"))
    parser.add_argument("--table", default=os.path.join(HERE, "host_layers.txt"))
    args = parser.parse_args()
    faults = check(os.path.normpath(args.src), args.table)
    return check_host_layers.report(faults, "build links",
                                    "every library a module links follows the layer table")


if __name__ == "__main__":
    sys.exit(main())
