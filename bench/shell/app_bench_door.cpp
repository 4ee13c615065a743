/*
 * Chooses a benchmark mode from the command line and hooks into the application at three points:
 * the main page's options, the script manager before loading, and the commands the page sends.
 * Startup and settle modes add a script to the page, while bridge mode replaces the page itself.
 * Measurements come back as commands, which are printed here before the application is told to
 * quit.
 */
#include "app_bench_door.h"

#include <webkit2/webkit2.h>

#include <cstring>
#include <memory>

#include "bench_pages.h"
#include "bench_protocol.h"
#include "json/writer.h"

namespace kavri::bench_shell {

AppBenchDoor::AppBenchDoor(int argc, char** argv) {
  // The scan doesn't stop at a match, so with several benchmark flags the last one wins.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--kavri-bench-startup") == 0) mode_ = AppBench::kStartup;
    if (std::strcmp(argv[i], "--kavri-bench-bridge") == 0) mode_ = AppBench::kBridge;
    if (std::strcmp(argv[i], "--kavri-bench-settle") == 0) mode_ = AppBench::kSettle;
  }
}

void AppBenchDoor::adjust_page(platform::MainPageOptions& page) {
  if (mode_ != AppBench::kBridge) return;
  page.page = [](const platform::SchemeRequest&) {
    return platform::SchemeReply{200, {{"Content-Type", "text/html; charset=utf-8"}}, kBridgePage};
  };
}

void AppBenchDoor::before_load(WebKitUserContentManager* content) {
  if (mode_ != AppBench::kStartup && mode_ != AppBench::kSettle) return;
  // Injection at document start puts the script in place before the page's own scripts run, and
  // only in the top frame.
  WebKitUserScript* script =
      webkit_user_script_new(mode_ == AppBench::kStartup ? kFirstRenderScript : kSettleScript,
                             WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The manager keeps its own reference, so the one from creation is dropped here.
  webkit_user_script_unref(script);
}

// Returns true once a command has been taken, even when its answer is an error; false leaves the
// invocation untouched.
bool AppBenchDoor::handle_command(command::Invocation& invocation, app::RunningApplication& app) {
  const std::string& name = invocation.command;
  const auto* args = std::get_if<json::Value>(&invocation.arguments);
  if (name == "kavri_bench_blob") {
    const json::Value* bytes = args != nullptr ? args->find("bytes") : nullptr;
    if (bytes == nullptr || !bytes->is_number()) {
      invocation.responder.answer(make_error("kavri_bench_blob needs bytes"));
      return true;
    }
    auto size = static_cast<std::size_t>(bytes->number_as_double());
    // The posted task can outlive this call, so it shares ownership of the responder instead of
    // referring to the invocation.
    auto responder = std::make_shared<command::Responder>(std::move(invocation.responder));
    app.tasks.post([size, responder] { responder->answer(blob_json(size)); });
    return true;
  }
  if (name == "kavri_bench_mark") {
    const json::Value* mark = args != nullptr ? args->find("name") : nullptr;
    print_mark(mark != nullptr && mark->is_string() ? mark->as_string() : "?");
    invocation.responder.answer(std::string("null"));
    // In startup mode the first mark ends the run; other modes keep going until a report arrives.
    if (mode_ == AppBench::kStartup) app.quit();
    return true;
  }
  if (name == "kavri_bench_report") {
    print_report(args != nullptr ? json::to_json_text(*args) : "null");
    invocation.responder.answer(std::string("null"));
    app.quit();
    return true;
  }
  return false;
}

}  // namespace kavri::bench_shell
