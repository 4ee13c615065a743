// The content blocker of Site mode: the process-wide state (built-in set, or the stored lists
// with it), the status the page shows, the counter of refused requests and the filter-list
// update. One object per process, owned by the application; everything it needs from outside
// (data folder, clock, files, HTTP client, list addresses) is handed to its constructor.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/blocking_pool.h"
#include "base/result.h"
#include "base/rfc3339.h"
#include "content_blocker/filter_engine.h"
#include "content_blocker/filter_files.h"
#include "content_blocker/filter_list_client.h"

namespace kavri::content_blocker {

struct ContentBlockerStatus {
  std::string source;  // "builtin" or "downloaded"
  uint64_t rule_count = 0;
  uint64_t byte_count = 0;
  std::optional<std::string> updated_at;
  std::vector<std::string> filter_names;
  uint64_t blocked_requests = 0;
  bool update_recommended = true;
};

// Compact JSON with the seven keys in order.
std::string content_blocker_status_to_json(const ContentBlockerStatus& status);

struct ContentBlockerState {
  ContentBlockerStatus status;  // blocked_requests stays 0; recomputed when asked
  std::shared_ptr<const FilterEngine> engine;
  // The downloaded lists the engine was built from beside the built-in set (empty for the
  // built-in set alone): the article browser's web process builds its own copy of the engine
  // from them, as it cannot share this one.
  std::shared_ptr<const std::string> downloaded_lists;
};

// One engine with the lists it was built from, as the article browser is configured with it.
struct EngineSource {
  std::shared_ptr<const FilterEngine> engine;
  std::shared_ptr<const std::string> downloaded_lists;
};

// The clock of the update time and of the seven-day rule: the application's, read through its
// one clock; tests pass their own.
using Clock = std::function<Timestamp()>;

struct FilterListSource {
  std::string name;
  std::string url;
};

// AdGuard Base, Tracking Protection and Russian filters, in download order.
const std::vector<FilterListSource>& default_filter_lists();

// Limits of the update, each with its own message.
inline constexpr uint64_t kMaxListBytes = 16 * 1024 * 1024;
inline constexpr uint64_t kMaxCombinedBytes = 36 * 1024 * 1024;
inline constexpr uint64_t kMinListRules = 1000;
inline constexpr int64_t kUpdateIntervalSeconds = 604800;

ContentBlockerState builtin_content_blocker_state();

class ContentBlocker {
 public:
  struct Options {
    // The per-user roaming folder joined with the application identifier, or its error text.
    std::function<Result<std::filesystem::path>()> data_folder;
    Clock clock;
    // The file operations; null: the real ones, held by the blocker itself.
    FileSystem* files = nullptr;
    FilterListClientFactory make_client;
    // Where the engine of downloaded lists is built, off the command threads; null: in the
    // calling thread.
    BlockingPool* build_pool = nullptr;
    std::vector<FilterListSource> lists = default_filter_lists();
  };

  explicit ContentBlocker(Options options);

  Result<ContentBlockerStatus> status();
  // The engine the article browser is configured with; it keeps it after later updates.
  Result<std::shared_ptr<const FilterEngine>> engine();
  // The same engine with the text of its downloaded lists, taken together under the lock.
  Result<EngineSource> engine_source();
  // Downloads, checks and stores the lists and installs the new engine; without `force` only
  // when an update is recommended. Updates run one at a time.
  Result<ContentBlockerStatus> update_filters(bool force);

  void count_blocked_request() { blocked_.fetch_add(1, std::memory_order_relaxed); }
  void reset_blocked_requests() { blocked_.store(0, std::memory_order_relaxed); }
  uint64_t blocked_requests() const { return blocked_.load(std::memory_order_relaxed); }

  // Reads the stored pair; any missing, unreadable or inconsistent file gives the built-in state.
  ContentBlockerState load_state();

 private:
  void ensure_loaded();
  bool update_recommended(const std::optional<std::string>& updated_at) const;
  Result<std::string> download_lists(FilterListClient& client, std::vector<std::string>& names);

  Options options_;
  FileSystem real_files_;
  std::once_flag loaded_;
  std::mutex state_mutex_;
  std::optional<ContentBlockerState> state_;
  std::mutex update_mutex_;
  std::atomic<uint64_t> blocked_{0};
};

}  // namespace kavri::content_blocker
