// The door the shell benchmark opens into the real program, compiled only into the benchmark's
// own build of it (bench_shell_app, with KAVRI_BENCH_HOOKS): switches on the command line pick
// what the page does, and three commands print the page's marks and report and carry the
// 100 MB answer. The program's own build has none of this.
//   --kavri-bench-startup  the real page, with a script that reports its first render
//   --kavri-bench-bridge   the bridge page in place of the real page, on the same origin
#pragma once

#include <functional>
#include <string>

#include "app/command_services.h"
#include "app/invocation.h"
#include "platform/shell/scheme_handler.h"

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kavri::bench_shell {

enum class AppBench { kNone, kStartup, kBridge };

AppBench read_app_bench(int argc, char** argv);

// The bridge page for every path of the page scheme.
platform::SchemeReply bridge_page_reply();

void add_first_render_script(WebKitUserContentManager* content);

// Handles the benchmark's commands (true) and leaves every other name alone (false). The 100 MB
// answer is made on TASKS, as the program's own large answers are. QUIT ends the program.
bool handle_bench_command(app::Invocation& invocation, AppBench mode, app::TaskRunner& tasks,
                          const std::function<void()>& quit);

}  // namespace kavri::bench_shell
