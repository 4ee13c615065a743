// The process entry and start-up: the page's window and view, the page and media schemes, the
// single-instance hand-over, the page operations and the opener, the window-state hooks and the
// command dispatcher, put together in that order and run on the GTK main loop.
#pragma once

namespace kavri::app {

// The program's entry: calls run() and nothing else.
int program_entry(int argc, char** argv);

// Starts KAVRI and runs its main loop; answers the exit code (0, or 101 when start-up fails).
// The arguments are only handed over to a running instance; test builds also read their own
// doors from them.
int run(int argc, char** argv);

}  // namespace kavri::app
