"""Runs the real program and the bare reference on one display and one profile folder, and prints
the three goals: round trip, 100 MB answer, start-up to first render.
Ours: KAVRI as it ships (with the benchmark's door). Reference: a bare GTK + WebKitGTK program, one
window and one view, with a "kavri" handler that only echoes. Fair because both run the same work
on the same display and profile: the round trip and the 100 MB answer run the same bridge page on
both; the start-up shows KAVRI's own page on both, served from the same embedded files, and ends at
the same first frame with content, so the figure is what the program's host adds to a bare window
(the bare window with an empty page is printed as a floor, not held as the goal). Start-ups take
turns; the bridge runs go side by side, so that the load of a shared machine falls on both alike."""
from concurrent.futures import ThreadPoolExecutor
import ctypes
import ctypes.util
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

STARTUP_ROUNDS = 9
BRIDGE_ROUNDS = 3
TIMEOUT_S = 120
DISPLAY_WAIT_S = 30
_DISPLAY_LOCK = threading.Lock()


def _open_display_function():
    """XOpenDisplay and XCloseDisplay of the system's libX11 (which GTK brings)."""
    library = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    library.XOpenDisplay.argtypes = [ctypes.c_char_p]
    library.XOpenDisplay.restype = ctypes.c_void_p
    library.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return library


def wait_for_display(env):
    """Waits until the X display of ENV accepts a connection. A virtual display that is still
    starting (or whose number another one briefly held) would end a program with "the display
    cannot be opened"; one that never answers ends the run saying so."""
    name = env.get("DISPLAY", "")
    if not name:
        raise RuntimeError("no X display: DISPLAY is not set")
    x11 = _open_display_function()
    deadline = time.monotonic() + DISPLAY_WAIT_S
    while True:
        # libX11 is not set up for threads here, and the bridge runs start side by side.
        with _DISPLAY_LOCK:
            display = x11.XOpenDisplay(name.encode())
            if display:
                x11.XCloseDisplay(display)
        if display:
            return
        if time.monotonic() > deadline:
            raise RuntimeError(f"the X display {name} did not answer within {DISPLAY_WAIT_S} s")
        time.sleep(0.05)


def launch(command, env, until):
    """Starts COMMAND once its display answers and reads its output until a line beginning with
    UNTIL; answers the time it was started (CLOCK_MONOTONIC ns) and that line's words."""
    wait_for_display(env)
    errors = tempfile.TemporaryFile(mode="w+")
    started = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=errors, text=True)
    # A program that hangs is ended, so the run reports it instead of waiting for ever.
    watchdog = threading.Timer(TIMEOUT_S, process.kill)
    watchdog.start()
    found = None
    try:
        for line in process.stdout:
            if line.startswith(until + " "):
                found = line.rstrip("\n").split(" ", until.count(" ") + 1)
                break
        process.wait(timeout=TIMEOUT_S)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    finally:
        watchdog.cancel()
    if found is None:
        errors.seek(0)
        told = errors.read()[-2000:]
        raise RuntimeError(f"{command[0]} ended without a '{until}' line (exit {process.returncode})"
                           f"\n{told}")
    errors.close()
    return started, found


def startup_ms(command, env):
    started, words = launch(command, env, "mark first-render")
    return (int(words[-1]) - started) / 1e6


def bridge_report(command, env):
    _, words = launch(command, env, "report")
    report = json.loads(words[1])
    if "error" in report:
        raise RuntimeError(f"{command[0]}: the bridge page failed: {report['error']}")
    return report


def main():
    build = sys.argv[1]
    app = os.path.join(build, "bench/shell/bench_shell_app")
    reference = os.path.join(build, "bench/shell/bench_shell_reference")
    with tempfile.TemporaryDirectory(prefix="kavri-bench-shell-") as profile:
        env = dict(os.environ)
        for name in ("DATA", "CACHE", "STATE", "CONFIG", "RUNTIME"):
            folder = os.path.join(profile, name.lower())
            os.makedirs(folder, mode=0o700)
            env[f"XDG_{name}_HOME" if name != "RUNTIME" else "XDG_RUNTIME_DIR"] = folder

        # One launch each first, so that neither pays for a cold disk cache or a new profile.
        startup_ms([app, "--kavri-bench-startup"], env)
        startup_ms([reference, "startup"], env)
        startup_ms([reference, "page"], env)
        ours_start, ref_start, page_start = [], [], []
        for _ in range(STARTUP_ROUNDS):
            ours_start.append(startup_ms([app, "--kavri-bench-startup"], env))
            ref_start.append(startup_ms([reference, "startup"], env))
            page_start.append(startup_ms([reference, "page"], env))

        ours_trip, ref_trip, ours_blob, ref_blob = [], [], [], []
        for _ in range(BRIDGE_ROUNDS):
            with ThreadPoolExecutor(2) as pair:
                ours_run = pair.submit(bridge_report, [app, "--kavri-bench-bridge"], env)
                ref_run = pair.submit(bridge_report, [reference, "bridge"], env)
                ours, ref = ours_run.result(), ref_run.result()
            ours_trip += ours["roundtrip_us"]
            ref_trip += ref["roundtrip_us"]
            ours_blob += ours["blob_ms"]
            ref_blob += ref["blob_ms"]

    # Each side keeps its best, so a busy machine (it is shared) hurts neither side more.
    print(f"start-up to first render, best of {STARTUP_ROUNDS} launches: KAVRI {min(ours_start):.1f} ms"
          f" (its own page), bare WebKitGTK window {min(ref_start):.1f} ms (empty page),"
          f" bare WebKitGTK window with KAVRI's page {min(page_start):.1f} ms")
    print(f"round trip of get_system_region, best of {len(ours_trip)} batches of 250 calls:"
          f" KAVRI {min(ours_trip):.1f} us, bare handler echo {min(ref_trip):.1f} us")
    print(f"100 MB answer, best of {len(ours_blob)}: KAVRI {min(ours_blob):.1f} ms,"
          f" bare handler {min(ref_blob):.1f} ms")

    def goal(key, ours, ref, unit):
        print(f"goal {key}: {ref / ours:.2f} ({ours:.1f} {unit} vs {ref:.1f} {unit} bare WebKitGTK)")

    goal("shell_roundtrip", min(ours_trip), min(ref_trip), "us")
    goal("shell_100mb", min(ours_blob), min(ref_blob), "ms")
    goal("shell_startup", min(ours_start), min(page_start), "ms")


try:
    main()
except RuntimeError as failure:
    sys.exit(str(failure))
