// What the command handlers are given. The application builds one at start-up from the real
// services; tests build theirs from fakes. Every reference outlives the dispatcher.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/clock.h"
#include "close_flow/close_flow.h"
#include "command/article_browser.h"
#include "command/invocation.h"
#include "content_blocker/content_blocker.h"
#include "database_storage/folder_dialog.h"
#include "database_storage/placement_services.h"
#include "media/resolve_safe_media_asset.h"
#include "portability/file_dialogs.h"
#include "rss/checked_request.h"
#include "site_proxy/site_relay.h"
#include "state_store/fetched_texts.h"
#include "system_region/system_region.h"
#include "window_state/service.h"

namespace kavri::app {

class LibraryReadAhead;

// The invocation types of the bridge, named in the application as its handlers name them.
using command::Answer;
using command::BytesPayload;
using command::Invocation;
using command::Responder;

// Runs a task command on the command pool (named worker threads); never runs it inline.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual void post(std::function<void()> task) = 0;
};

// A place in the database commands' lane, taken when a command arrives: the lane runs the tasks
// of its places one at a time, in the order the places were taken, whenever each was filled. A
// place destroyed unfilled (a command refused before its turn) is skipped.
class LanePlace {
 public:
  virtual ~LanePlace() = default;
  // Gives the place its task; only the first call counts.
  virtual void fill(std::function<void()> task) = 0;
};

class CommandLane {
 public:
  virtual ~CommandLane() = default;
  virtual std::unique_ptr<LanePlace> take_place() = 0;
};

struct CommandServices {
  TaskRunner& tasks;
  // The database commands' lane: one at a time in the order they arrived, none holding a worker
  // of TASKS while it waits for its turn.
  CommandLane& database;
  // The time of day of the commands that depend on it.
  const Clock& clock;
  const storage::PlacementServices& placement;
  rss::NetworkAccess network;
  // The image proxy's fetcher, store, limit of two jobs and decode threads.
  media::MediaServices media;
  content_blocker::ContentBlocker& content_blocker;
  // The relay of get_site_proxy_url, started on first need.
  site_proxy::SiteRelay& site_relay;
  // Ends the event loop, destroys the main window; shared with the shutdown watchdog.
  std::shared_ptr<close_flow::ApplicationExit> application;
  // Arms the process's shutdown watchdog, which ends the process; tests count the call instead.
  std::function<void(std::shared_ptr<close_flow::ApplicationExit>, std::uint64_t)> arm_watchdog;
  // Registered by the setup hook; null before (clear_window_state then fails).
  window_state::WindowStateService* window_state = nullptr;
  portability::FileDialogs& file_dialogs;
  storage::FolderDialog& folder_dialog;
  system_region::EnvironmentLookup environment;
  // The article browser, made by the platform layer on the main thread; null where there is none
  // (the tests of the commands that do not need it).
  command::ArticleBrowser* article_browser = nullptr;
  // The library read at start (library_read_ahead.h); null where there is none. The dispatcher
  // hands it on only to the one database command that may take it.
  LibraryReadAhead* read_ahead = nullptr;
  // The texts of the latest fetched feeds, which change sets name instead of sending them back;
  // null where there is none (a fetch then keeps nothing, and a change set naming one is refused).
  store::FetchedTexts* fetched_texts = nullptr;
};

}  // namespace kavri::app
