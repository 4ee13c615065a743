"""Debian's python3-feedparser over the XML documents of a folder: prints the best of two rounds
of parsing every document, in seconds (the whole of its pipeline: parsing, sanitising, dates)."""
import pathlib
import sys
import time

import feedparser

documents = [p.read_bytes() for p in sorted(pathlib.Path(sys.argv[1]).glob("*.xml"))]
best = float("inf")
for _ in range(2):
    start = time.perf_counter()
    for document in documents:
        feedparser.parse(document)
    best = min(best, time.perf_counter() - start)
print(f"{best:.6f}")
