#!/usr/bin/env python3
"""The layer checker's own tests: each rule once, on a fresh copy of the small fixture folder with
one file or table line added, never by breaking the real tree."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_host_layers  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")


def faults_with(additions):
    """The checker's faults on a copy of the fixture with ADDITIONS ({path: text appended})."""
    root = tempfile.mkdtemp(prefix="kavri-layers-")
    try:
        shutil.copytree(FIXTURE, root, dirs_exist_ok=True)
        for relative, text in additions.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "a", encoding="utf-8") as f:
                f.write(text)
        return check_host_layers.check(os.path.join(root, "src"), os.path.join(root, "layers.txt"),
                                       os.path.join(root, "waivers.txt"))
    finally:
        shutil.rmtree(root)


class LayerCheck(unittest.TestCase):
    def test_the_fixture_as_it_stands_passes(self):
        self.assertEqual(faults_with({}), [])

    def test_each_rule_refuses_its_fault(self):
        cases = [
            ("a back edge", {"src/bottom/bottom.cpp": '#include "top/top.h"\n'},
             'bottom/bottom.cpp: bottom may not include "top/top.h"'),
            ("a back edge from a test folder", {"src/middle/tests/t.cpp": '  # include "top/top.h"\n'},
             'middle may not include "top/top.h"'),
            ("a sideways edge the table leaves out",
             {"layers.txt": "side: bottom\n", "src/side/s.h": '#include "middle/middle.h"\n'},
             'side may not include "middle/middle.h"'),
            ("a folder the table does not place", {"src/stray/stray.h": "#pragma once\n"},
             "src/stray: a folder the layer table does not place"),
            ("an include of a folder that is no module", {"src/top/gen.cpp": '#include "bench/hooks.h"\n'},
             'includes "bench/hooks.h", but bench is no module'),
            ("a row allowing a module the table does not place", {"layers.txt": "extra: nowhere\n"},
             "extra may include nowhere, which the table does not place"),
            ("a cycle in the table", {"layers.txt": "loop_a: loop_b\nloop_b: loop_a\n"},
             "the table has a cycle: loop_a -> loop_b -> loop_a"),
            ("a module listed twice", {"layers.txt": "middle: bottom\n"}, "middle is listed twice"),
            ("a line that is no row", {"layers.txt": "just words\n"}, "expected 'module: modules"),
            ("a stale waiver", {"waivers.txt": "top/top.cpp -> bottom/gone.h\n"},
             "waiver no longer needed"),
        ]
        for why, additions, expected in cases:
            with self.subTest(why):
                faults = faults_with(additions)
                self.assertTrue(any(expected in fault for fault in faults), faults)

    def test_a_waiver_lets_its_one_back_edge_through_and_no_other(self):
        waived = {"src/bottom/bottom.cpp": '#include "top/top.h"\n',
                  "waivers.txt": "bottom/bottom.cpp -> top/top.h\n"}
        self.assertEqual(faults_with(waived), [])
        other = dict(waived, **{"src/bottom/other.cpp": '#include "top/top.h"\n'})
        self.assertEqual(len(faults_with(other)), 1)


if __name__ == "__main__":
    unittest.main()
