#include "database_storage/folder_roots.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "database_storage/path_text.h"

namespace kavri::storage {

Result<std::string> SystemFolderRoots::roaming_data_folder() const {
  // The XDG rules ignore a relative value.
  std::optional<std::string> data_home = environment("XDG_DATA_HOME");
  if (data_home && is_absolute_path(*data_home)) return *data_home;
  std::optional<std::string> home = environment("HOME");
  if (!home || !is_absolute_path(*home)) {
    return make_error("Не удалось определить папку данных пользователя: переменная HOME не задана");
  }
  return join_path(*home, ".local/share");
}

std::optional<std::string> SystemFolderRoots::executable_path() const {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::optional<std::string> SystemFolderRoots::environment(const std::string& name) const {
  const char* value = ::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace kavri::storage
