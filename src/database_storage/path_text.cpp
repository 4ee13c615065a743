/*
 * Takes paths apart and builds the placement's file names by text alone, without touching the
 * disk. path_components is the base for comparing folders: is_within_folder sets two component
 * lists side by side, so links and ".." must be resolved beforehand. parent_of and file_name_of
 * work on the bytes directly.
 */
#include "database_storage/path_text.h"

#include "base/utf8.h"

namespace kavri::storage {
std::string path_text(std::string_view path) { return repair_utf8(path); }

bool is_valid_unicode_path(std::string_view path) { return is_valid_utf8(path); }

bool is_absolute_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool same_path_text(std::string_view a, std::string_view b) { return a == b; }

std::string join_path(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string_view file_name_of(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string parent_of(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;  // trailing separators
  while (end > 0 && path[end - 1] != '/') --end;  // the last name
  // Either only separators were there or a single relative name, and neither has a parent. For
  // "/a//b" end is 4 here, and the loop below drops the doubled separator to give "/a".
  if (end == 0) return std::string();
  std::size_t keep = end;
  while (keep > 1 && path[keep - 1] == '/') --keep;
  std::string parent(path.substr(0, keep));
  // The root itself has no parent.
  if (parent == path) return std::string();
  return parent;
}

std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> components;
  std::size_t i = 0;
  if (!path.empty() && path.front() == '/') {
    components.emplace_back("/");
    while (i < path.size() && path[i] == '/') ++i;
  }
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(i, end - i);
    // A leading "." stays, so that "." alone still has a component. A ".." is kept as an ordinary
    // name.
    if (!(name == "." && !components.empty())) components.emplace_back(name);
    i = end;
    while (i < path.size() && path[i] == '/') ++i;
  }
  return components;
}

bool is_within_folder(std::string_view path, std::string_view folder) {
  std::vector<std::string> inner = path_components(path);
  std::vector<std::string> outer = path_components(folder);
  // Whole names are compared, so "/data/kavri2" is not within "/data/kavri", though the text
  // begins alike.
  if (inner.size() < outer.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    if (inner[i] != outer[i]) return false;
  }
  return true;
}

std::array<std::string, kDatabaseFileSetSize> database_file_set(std::string_view database_path) {
  std::string base(database_path);
  return {base, base + "-wal", base + "-shm", base + "-journal"};
}

std::string migrating_copy_name(std::string_view suffix) {
  return "." + std::string(kDatabaseFileName) + ".migrating-" + std::string(suffix);
}

std::string temporary_side_file(std::string_view target) {
  std::string temporary(target);
  // "a.json" becomes "a.json.tmp" and "a" becomes "a.json.tmp" too. The size test comes first
  // because size() - 5 would wrap around on a shorter name.
  if (temporary.size() >= 5 && temporary.compare(temporary.size() - 5, 5, ".json") == 0) {
    temporary += ".tmp";
  } else {
    temporary += ".json.tmp";
  }
  return temporary;
}

}  // namespace kavri::storage
