// The main view outliving its web process: when that process ends (a crash, the memory running
// out, a kill), the page is loaded again, told by a flag of its own that it was restarted, so that
// it can say so once it is back. The library is in the store, so only the changes of the last
// quiet period are lost, as on any crash. A page that keeps losing its process is not reloaded
// for ever: after kMostRestarts within kRestartWindow the shell is told it is lost.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kavri::platform {

inline constexpr int kMostRestarts = 3;
inline constexpr std::chrono::seconds kRestartWindow{60};

// The script the restarted page finds at its start: window.__kavriPageRestarted is true.
inline constexpr const char* kPageRestartedScript =
    "Object.defineProperty(window, '__kavriPageRestarted', { value: true });";

// How many restarts the recent past allows.
class RestartBudget {
 public:
  // Whether a restart at NOW stays within the budget; counts it when it does.
  bool take(std::chrono::steady_clock::time_point now);

 private:
  std::deque<std::chrono::steady_clock::time_point> recent_;
};

// Main thread. Reloads VIEW whenever its web process ends other than by the program's own
// request; LOST (with the reason) instead once the budget is spent. Lives as long as the view.
void restart_page_when_its_process_ends(WebKitWebView* view, WebKitUserContentManager* content,
                                        std::function<void(const std::string&)> lost);

}  // namespace kavri::platform
