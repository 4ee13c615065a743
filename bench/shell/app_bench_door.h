// The door the shell benchmark opens into the real program, compiled only into the benchmark's
// own build of it (bench_shell_app, whose entry is app_bench_main.cpp): switches on the command
// line pick what the page does, and three commands print the page's marks and report and carry
// the 100 MB answer. The program's own build has none of this.
//   --kavri-bench-startup  the real page, with a script that reports its first render
//   --kavri-bench-bridge   the bridge page in place of the real page, on the same origin
//   --kavri-bench-settle   the real page, with a script that reports its list's first frame and
//                          what changes after it (bench/startup)
#pragma once

#include "app/run_hooks.h"
#include "content_blocker/literal_address_list_client.h"

namespace kavri::bench_shell {

enum class AppBench { kNone, kStartup, kBridge, kSettle };

class AppBenchDoor final : public app::RunHooks {
 public:
  AppBenchDoor(int argc, char** argv);

  // The bridge page for every path of the page scheme.
  void adjust_page(platform::MainPageOptions& page) override;
  // The script that reports the first render, or the list's first frame and what follows it.
  void before_load(WebKitUserContentManager* content) override;
  // The 100 MB answer is made on the application's task pool, as the program's own large
  // answers are. The report, and in the start-up run the first mark, end the program.
  bool handle_command(command::Invocation& invocation, app::RunningApplication& app) override;

  // The benchmark talks to no host: the filter lists are never downloaded.
  content_blocker::FilterListClientFactory filter_list_clients() override {
    return content_blocker::literal_address_list_clients(url::public_address_policy());
  }

 private:
  AppBench mode_ = AppBench::kNone;
};

}  // namespace kavri::bench_shell
