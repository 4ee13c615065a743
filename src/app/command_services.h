// What the command handlers are given. The application builds one at start-up from the real
// services; tests build theirs from fakes. Every reference outlives the dispatcher.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "close_flow/close_flow.h"
#include "content_blocker/content_blocker.h"
#include "database_storage/folder_dialog.h"
#include "database_storage/placement_services.h"
#include "media/image_fetcher.h"
#include "portability/file_dialogs.h"
#include "rss/checked_request.h"
#include "site_proxy/site_relay.h"
#include "system_region/system_region.h"
#include "window_state/service.h"

namespace kavri::app {

// Runs a task command on the command pool (named worker threads); never runs it inline.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual void post(std::function<void()> task) = 0;
};

struct CommandServices {
  TaskRunner& tasks;
  const storage::PlacementServices& placement;
  rss::NetworkAccess network;
  media::ImageFetcher& image_fetcher;
  content_blocker::ContentBlocker& content_blocker;
  // Ends the event loop, destroys the main window; shared with the shutdown watchdog.
  std::shared_ptr<close_flow::ApplicationExit> application;
  // Arms the process's shutdown watchdog, which ends the process; tests count the call instead.
  std::function<void(std::shared_ptr<close_flow::ApplicationExit>, std::uint64_t)> arm_watchdog =
      close_flow::arm_shutdown_watchdog;
  // Registered by the setup hook; null before (clear_window_state then fails).
  window_state::WindowStateService* window_state = nullptr;
  portability::FileDialogs& file_dialogs;
  storage::FolderDialog& folder_dialog;
  system_region::EnvironmentLookup environment;
  // The site relay of get_site_proxy_url; null: the application's own, started on first need.
  site_proxy::SiteRelay* site_relay = nullptr;
};

}  // namespace kavri::app
