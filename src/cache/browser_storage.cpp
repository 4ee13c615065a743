/*
 * Lists where the browsers keep each kind of data, adds up the sizes and removes paths with
 * retries. The path functions only build names from a BrowserFolders and never touch the disk, so
 * a listed path may not exist; measuring counts such a path as 0 and removal treats it as done.
 * Measuring and removing work from the same lists, so a path added to a list affects both for
 * callers that clear by it. No state is kept between calls.
 */
#include "cache/browser_storage.h"

#include <sys/stat.h>

#include <limits>
#include <system_error>
#include <thread>

namespace kavri::cache {
namespace {

namespace fs = std::filesystem;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Unsigned addition wraps, and a wrapped sum is smaller than either operand, so one comparison
  // detects overflow.
  std::uint64_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint64_t sum_sizes(const std::vector<fs::path>& paths) {
  std::uint64_t total = 0;
  for (const fs::path& path : paths) total = saturating_add(total, directory_size(path));
  return total;
}

void append(std::vector<fs::path>& out, const std::vector<fs::path>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

BrowserFolders article_browser_folders(const fs::path& profile) {
  BrowserFolders folders;
  folders.data = profile / "data";
  folders.cache = profile / "cache";
  for (const char* name :
       {"cookies.sqlite", "cookies.sqlite-journal", "cookies.sqlite-wal", "cookies.sqlite-shm"}) {
    // The cookie files lie directly in the profile, beside the data and cache folders, so a walk
    // of those two folders does not meet them.
    folders.cookie_files.push_back(profile / name);
  }
  return folders;
}

std::vector<fs::path> http_cache_paths(const BrowserFolders& folders) {
  return {folders.cache / "WebKitCache"};
}

std::vector<fs::path> code_cache_paths(const BrowserFolders&) { return {}; }

std::vector<fs::path> gpu_cache_paths(const BrowserFolders&) { return {}; }

std::vector<fs::path> service_cache_paths(const BrowserFolders& folders) {
  return {folders.cache / "CacheStorage", folders.data / "serviceworkers"};
}

std::vector<fs::path> temporary_cache_paths(const BrowserFolders& folders) {
  std::vector<fs::path> paths = http_cache_paths(folders);
  append(paths, code_cache_paths(folders));
  append(paths, gpu_cache_paths(folders));
  append(paths, service_cache_paths(folders));
  return paths;
}

std::vector<fs::path> site_data_paths(const BrowserFolders& folders) {
  std::vector<fs::path> paths = folders.cookie_files;
  for (const char* name :
       {"localstorage", "databases", "storage", "mediakeys", "itp", "deviceidhashsalts", "hsts"}) {
    paths.push_back(folders.data / name);
  }
  // This one sits in the cache folder yet counts as site data, so clearing the temporary paths
  // leaves it in place.
  paths.push_back(folders.cache / "hsts-storage.sqlite");
  return paths;
}

std::uint64_t directory_size(const fs::path& path) {
  struct stat info {};
  // lstat describes a link itself where stat would follow it; that keeps linked folders out of the
  // total and prevents endless recursion through a link to a parent.
  if (::lstat(path.c_str(), &info) != 0) return 0;
  if (S_ISLNK(info.st_mode)) return 0;
  if (S_ISREG(info.st_mode)) return static_cast<std::uint64_t>(info.st_size);
  if (!S_ISDIR(info.st_mode)) return 0;
  std::error_code error;
  fs::directory_iterator entries(path, error);
  if (error) return 0;
  std::uint64_t total = 0;
  // A failed increment turns the iterator into the end iterator, so the walk stops and the sum so
  // far is returned.
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    total = saturating_add(total, directory_size(entries->path()));
  }
  return total;
}

StorageStats measure_browser_storage(const fs::path& article_profile,
                                     const BrowserFolders& main_view) {
  const BrowserFolders article = article_browser_folders(article_profile);
  StorageStats stats;
  stats.http_bytes =
      saturating_add(sum_sizes(http_cache_paths(article)), sum_sizes(http_cache_paths(main_view)));
  stats.code_bytes =
      saturating_add(sum_sizes(code_cache_paths(article)), sum_sizes(code_cache_paths(main_view)));
  stats.gpu_bytes =
      saturating_add(sum_sizes(gpu_cache_paths(article)), sum_sizes(gpu_cache_paths(main_view)));
  stats.service_bytes = saturating_add(sum_sizes(service_cache_paths(article)),
                                       sum_sizes(service_cache_paths(main_view)));
  stats.temporary_bytes = saturating_add(saturating_add(stats.http_bytes, stats.code_bytes),
                                         saturating_add(stats.gpu_bytes, stats.service_bytes));
  stats.site_data_bytes = sum_sizes(site_data_paths(article));
  // Walks the whole folders again instead of adding the kinds, so files that belong to no kind
  // count too. The three folders must not overlap, or shared files would be counted twice.
  stats.profile_bytes = saturating_add(
      directory_size(article_profile),
      saturating_add(directory_size(main_view.data), directory_size(main_view.cache)));
  return stats;
}

void sleep_for(std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); }

Status remove_path_with_retry(const fs::path& path, const Sleeper& sleep) {
  static constexpr std::chrono::milliseconds kWaits[] = {
      std::chrono::milliseconds(40), std::chrono::milliseconds(90), std::chrono::milliseconds(180),
      std::chrono::milliseconds(320)};
  std::error_code error;
  for (std::size_t attempt = 0;; ++attempt) {
    error.clear();
    // remove_all removes a link itself, never what it points to.
    fs::remove_all(path, error);
    // A missing path or a parent that is not a folder means there is nothing to remove, so both
    // end the loop as success.
    if (!error || error == std::errc::no_such_file_or_directory ||
        error == std::errc::not_a_directory) {
      return {};
    }
    // Checked after the attempt and before the wait: attempts 0 to 3 are each followed by a wait,
    // 630 ms in total, and attempt 4 gives up at once.
    if (attempt == std::size(kWaits)) break;
    sleep(kWaits[attempt]);
  }
  return make_error("failed to remove " + path.string() + ": " + error.message());
}

Status remove_paths_with_retry(const std::vector<fs::path>& paths, const Sleeper& sleep) {
  std::string messages;
  for (const fs::path& path : paths) {
    Status removed = remove_path_with_retry(path, sleep);
    // A failure is only noted, so one stuck path does not keep the later ones from being removed.
    if (removed) continue;
    if (!messages.empty()) messages += "; ";
    messages += removed.error().message;
  }
  if (messages.empty()) return {};
  return make_error(std::move(messages));
}

}  // namespace kavri::cache
