// The embedded browsers' stored data, measured by kind and cleared: the main view's and the
// article browser's. WebKitGTK keeps a browser's data in two folders, its data folder (site
// storage) and its cache folder (HTTP and CacheStorage caches), plus the article browser's cookie
// file; the kinds below name what WebKitGTK writes there. WebKitGTK keeps no compiled-code or GPU
// cache per browser, so those two kinds are empty lists and measure 0.
//
// Walks and removals block: callers run them as blocking jobs, off the command threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace kavri::cache {

struct BrowserFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
  std::vector<std::filesystem::path> cookie_files;  // the cookie store and its journals
};

// The article browser's folders inside its user-data folder PROFILE.
BrowserFolders article_browser_folders(const std::filesystem::path& profile);

std::vector<std::filesystem::path> http_cache_paths(const BrowserFolders& folders);
std::vector<std::filesystem::path> code_cache_paths(const BrowserFolders& folders);
std::vector<std::filesystem::path> gpu_cache_paths(const BrowserFolders& folders);
std::vector<std::filesystem::path> service_cache_paths(const BrowserFolders& folders);
// The four kinds above, in that order.
std::vector<std::filesystem::path> temporary_cache_paths(const BrowserFolders& folders);
std::vector<std::filesystem::path> site_data_paths(const BrowserFolders& folders);

// Bytes under PATH without following links; what cannot be read counts 0; sums saturate.
std::uint64_t directory_size(const std::filesystem::path& path);

struct StorageStats {
  std::uint64_t http_bytes = 0;
  std::uint64_t code_bytes = 0;
  std::uint64_t gpu_bytes = 0;
  std::uint64_t service_bytes = 0;
  std::uint64_t temporary_bytes = 0;
  std::uint64_t site_data_bytes = 0;  // the article browser's only
  std::uint64_t profile_bytes = 0;    // its whole user-data folder and the main view's folders
};

StorageStats measure_browser_storage(const std::filesystem::path& article_profile,
                                     const BrowserFolders& main_view);

// Waits between the attempts of a removal; tests pass one that only records.
using Sleeper = std::function<void(std::chrono::milliseconds)>;
void sleep_for(std::chrono::milliseconds delay);

// Removes PATH (a folder with everything in it, links not followed); a missing path counts as
// removed. Five attempts, 40, 90, 180 and 320 ms apart; then "failed to remove PATH: CAUSE".
Status remove_path_with_retry(const std::filesystem::path& path, const Sleeper& sleep = sleep_for);
// Every path in order, also after a failure; the failures' messages joined by "; ".
Status remove_paths_with_retry(const std::vector<std::filesystem::path>& paths,
                               const Sleeper& sleep = sleep_for);

}  // namespace kavri::cache
