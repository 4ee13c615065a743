#include "platform/shell/page_restart.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace kavri::platform {

bool RestartBudget::take(std::chrono::steady_clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= kRestartWindow) recent_.pop_front();
  if (recent_.size() >= static_cast<std::size_t>(kMostRestarts)) return false;
  recent_.push_back(now);
  return true;
}

namespace {

struct Watch {
  WebKitUserContentManager* content = nullptr;
  WebKitUserScript* flag = nullptr;  // installed from a restart until the next page has loaded
  RestartBudget budget;
  std::function<void(const std::string&)> lost;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "the page's web process crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "the page's web process ran out of memory";
    default:
      return "the page's web process ended";
  }
}

void drop_flag(Watch& watch) {
  if (watch.flag == nullptr) return;
  webkit_user_content_manager_remove_script(watch.content, watch.flag);
  webkit_user_script_unref(watch.flag);
  watch.flag = nullptr;
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  Watch& watch = *static_cast<Watch*>(data);
  // The program ended the process itself (closing): nothing to bring back.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  std::fprintf(stderr, "kavri: %s; the page is loaded again\n", reason_text(reason));
  if (!watch.budget.take(std::chrono::steady_clock::now())) {
    watch.lost(std::string(reason_text(reason)) + " " + std::to_string(kMostRestarts + 1) +
               " times within a minute");
    return;
  }
  if (watch.flag == nullptr) {
    watch.flag =
        webkit_user_script_new(kPageRestartedScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(watch.content, watch.flag);
  }
  webkit_web_view_reload(view);
}

// Only the first page after a restart is told of it; a later reload (after a move, a reset) is
// none.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) drop_flag(*static_cast<Watch*>(data));
}

void free_watch(gpointer data, GClosure*) {
  auto* watch = static_cast<Watch*>(data);
  drop_flag(*watch);
  g_object_unref(watch->content);
  delete watch;
}

}  // namespace

void restart_page_when_its_process_ends(WebKitWebView* view, WebKitUserContentManager* content,
                                        std::function<void(const std::string&)> lost) {
  auto* watch = new Watch();
  watch->content = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content));
  watch->lost = std::move(lost);
  // One owner for the watch: the terminated handler; the load handler only borrows it.
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_terminated), watch,
                        free_watch, G_CONNECT_DEFAULT);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), watch);
}

}  // namespace kavri::platform
