#!/usr/bin/env python3
"""Tests of the two checks that tie written lists to the code: the build's links against the layer
table, and the bridge's command names between the host and the page. Each rule once, on a fresh
copy of its small fixture with one file or line changed, never by breaking the real tree."""
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_bridge_commands  # noqa: E402
import check_host_build_deps  # noqa: E402


def faults_on_copy(fixture, changes, run):
    """RUN's faults on a copy of FIXTURE with CHANGES ({path: (mode, text)}, mode "a" or "w")."""
    root = tempfile.mkdtemp(prefix="kavri-links-")
    try:
        shutil.copytree(os.path.join(HERE, fixture), root, dirs_exist_ok=True)
        for relative, (mode, text) in changes.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, mode, encoding="utf-8") as f:
                f.write(text)
        return run(root)
    finally:
        shutil.rmtree(root)


def build_faults(changes):
    return faults_on_copy("fixture", changes, lambda root: check_host_build_deps.check(
        os.path.join(root, "src"), os.path.join(root, "layers.txt")))


def bridge_faults(changes):
    return faults_on_copy("fixture_bridge", changes, check_bridge_commands.check)


class Checks(unittest.TestCase):
    def test_the_fixtures_as_they_stand_pass(self):
        self.assertEqual(build_faults({}), [])
        self.assertEqual(bridge_faults({}), [])

    def test_each_rule_refuses_its_fault(self):
        cases = [
            ("a module linking a library of a layer above it", build_faults,
             {"src/bottom/CMakeLists.txt": ("a", "target_link_libraries(kavri_bottom PUBLIC kavri_top)\n")},
             "bottom links kavri_top of top"),
            ("a test linking a library the table leaves out", build_faults,
             {"src/middle/CMakeLists.txt": ("a", "kavri_test(middle_tests SOURCES t.cpp\n  DEPS kavri_top)\n")},
             "middle links kavri_top of top"),
            ("a link to a library no folder defines", build_faults,
             {"src/top/CMakeLists.txt": ("a", "target_link_libraries(kavri_top PRIVATE kavri_gone)\n")},
             "links kavri_gone, which no folder of src defines"),
            ("the page invoking a command the host lacks", bridge_faults,
             {"ui/src/host/hostClient.ts": ("a", 'x = this.invoke("drop_everything");\n')},
             "the page invokes drop_everything, which the host's command table lacks"),
            ("the backup worker invoking a command the host lacks", bridge_faults,
             {"ui/src/data/pageSchemeBackupHost.ts": ("w", 'callByPageScheme(address, "read_everything", {});\n')},
             "the page invokes read_everything, which the host's command table lacks"),
            ("a fake host answering a command the host lacks", bridge_faults,
             {"ui/src/host/fakeArticleBrowser.ts": ("w", 'host.on("make_window", () => null);\n')},
             "the fake host answers make_window"),
            ("a command of the host the page never invokes", bridge_faults,
             {"scripts/layers/host_only_commands.txt": ("w", "")},
             "host_only is never invoked by the page"),
            ("a host-only command the page invokes now", bridge_faults,
             {"ui/src/host/hostClient.ts": ("a", 'x = this.invoke("host_only");\n')},
             "host_only is invoked by the page now"),
            ("a host-only command the table lacks", bridge_faults,
             {"scripts/layers/host_only_commands.txt": ("a", "renamed_away\n")},
             "renamed_away is no command of the host's table"),
        ]
        for why, faults_of, changes, expected in cases:
            with self.subTest(why):
                faults = faults_of(changes)
                self.assertTrue(any(expected in fault for fault in faults), faults)


if __name__ == "__main__":
    unittest.main()
