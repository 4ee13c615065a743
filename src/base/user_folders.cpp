/*
 * Looks up environment variables and turns them into per-user folder paths. A folder getter asks
 * the Environment it was built with for its own variable, takes the value only if it is absolute,
 * and otherwise falls back to a default under HOME. Paths are only put together as text here;
 * nothing is created or checked on disk.
 */
#include "base/user_folders.h"

#include <cstdlib>

namespace kavri {
namespace {

bool is_absolute(const std::optional<std::string>& path) {
  return path && !path->empty() && path->front() == '/';
}

std::string joined(std::string folder, std::string_view leaf) {
  if (leaf.empty()) return folder;
  // Adds a slash only where one is missing: "/data/" and "/data" both give "/data/x" for the leaf
  // "x".
  if (folder.empty() || folder.back() != '/') folder += '/';
  folder += leaf;
  return folder;
}

}  // namespace

std::optional<std::string> ProcessEnvironment::variable(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied at once, because a later change to the environment may invalidate the pointer from
  // getenv.
  return std::string(value);
}

std::optional<std::string> FixedEnvironment::variable(const std::string& name) const {
  auto found = variables_.find(name);
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> UserFolders::root(const char* variable, const char* home_default) const {
  std::optional<std::string> value = environment_.variable(variable);
  if (is_absolute(value)) return value;
  std::optional<std::string> home = environment_.variable("HOME");
  if (!is_absolute(home)) return std::nullopt;
  return joined(*home, home_default);
}

std::optional<std::string> UserFolders::data_home() const {
  return root("XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> UserFolders::state_home() const {
  return root("XDG_STATE_HOME", ".local/state");
}

std::optional<std::string> UserFolders::cache_home() const {
  return root("XDG_CACHE_HOME", ".cache");
}

std::optional<std::string> UserFolders::runtime_dir() const {
  std::optional<std::string> value = environment_.variable("XDG_RUNTIME_DIR");
  if (is_absolute(value)) return value;
  return cache_home();
}

std::string UserFolders::application_folder(const std::string& root, std::string_view leaf) {
  // With an empty leaf the outer call adds nothing, so "/data" gives "/data/ru.kavri.app" without
  // a trailing slash.
  return joined(joined(root, kApplicationIdentifier), leaf);
}

}  // namespace kavri
