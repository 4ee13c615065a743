// The process entry and start-up: the page's window and view, the page and media schemes, the
// single-instance hand-over, the page operations and the opener, the window-state hooks and the
// command dispatcher, put together in that order and run on the GTK main loop.
#pragma once

namespace kavri::app {

class RunHooks;

// Starts KAVRI and runs its main loop; answers the exit code (0, or 101 when start-up fails).
// The arguments are only handed over to a running instance. HOOKS, when given, is what the
// test build's or the benchmark's entry adds (run_hooks.h); the release entry gives none. It
// must live until the process ends.
int run(int argc, char** argv, RunHooks* hooks);

}  // namespace kavri::app
