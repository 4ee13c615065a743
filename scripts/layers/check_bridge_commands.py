#!/usr/bin/env python3
"""Checks that the page and the host name the same bridge commands: the host's command table
(src/app/command_table.cpp) is the one list; every command the page's clients invoke (the page's
own, ui/src/host/hostClient.ts with the fetched texts it follows, ui/src/host/fetchedTexts.ts, and
the backup worker's, ui/src/data/pageSchemeBackupHost.ts) and
every command the page's fake hosts answer (ui/src/host/fake*.ts)
must be in it, and every command of the table must be invoked by the page unless the list of
host-only commands (scripts/layers/host_only_commands.txt) names it, which fails as stale once
the page invokes it.

usage: check_bridge_commands.py [ROOT]
"""
import glob
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_host_layers  # noqa: E402

TABLE_ENTRY = re.compile(r'\{\s*"([a-z_]+)"\s*,\s*k[A-Z]\w*\s*,')
# The clients' calls: this.invoke("name"), this.articleBrowser<T>("name"), ..., and the worker's
# callByPageScheme(address, "name", ...).
CLIENT_CALL = re.compile(r'\b(?:(?:invoke|articleBrowser|articleBrowserWithUrl)\s*(?:<[^()]*?>)?\(|'
                         r'callByPageScheme(?:WithText)?\(\s*\w+\s*,)\s*"([a-z_]+)"')
CLIENTS = ("ui/src/host/hostClient.ts", "ui/src/host/fetchedTexts.ts", "ui/src/data/pageSchemeBackupHost.ts")
FAKE_ANSWER = re.compile(r'\b(?:on|handlers\.set)\(\s*"([a-z_]+)"')


def names(path, pattern):
    with open(path, encoding="utf-8") as f:
        return set(pattern.findall(f.read()))


def read_list(path):
    listed = set()
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    listed.add(line)
    return listed


def check(root):
    table_path = os.path.join(root, "src/app/command_table.cpp")
    table = names(table_path, TABLE_ENTRY)
    invoked = set()
    faults = []
    if not table:
        faults.append(f"{table_path}: no command table found")
    for client in CLIENTS:
        client_path = os.path.join(root, client)
        if not os.path.exists(client_path):
            continue
        calls = names(client_path, CLIENT_CALL)
        invoked |= calls
        for name in sorted(calls - table):
            faults.append(f"{client_path}: the page invokes {name}, which the host's command table lacks")
    fakes = sorted(p for p in glob.glob(os.path.join(root, "ui/src/host/fake*.ts"))
                   if not p.endswith((".test.ts", ".test.tsx")))
    for fake in fakes:
        for name in sorted(names(fake, FAKE_ANSWER) - table):
            faults.append(f"{fake}: the fake host answers {name}, which the host's command table lacks")
    host_only_path = os.path.join(root, "scripts/layers/host_only_commands.txt")
    host_only = read_list(host_only_path)
    for name in sorted(table - invoked - host_only):
        faults.append(f"{table_path}: {name} is never invoked by the page "
                      f"(list it in {host_only_path} if only the host's own callers use it)")
    for name in sorted(host_only & invoked):
        faults.append(f"{host_only_path}: {name} is invoked by the page now; remove it from the list")
    for name in sorted(host_only - table):
        faults.append(f"{host_only_path}: {name} is no command of the host's table")
    return faults


def main():
    root = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", ".."))
    return check_host_layers.report(check(root), "bridge commands",
                                    "the page and the host name the same commands")


if __name__ == "__main__":
    sys.exit(main())
