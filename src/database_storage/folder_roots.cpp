/*
 * Answers the placement's questions about the running process from the user folders and
 * /proc/self/exe.
 */
#include "database_storage/folder_roots.h"

#include <limits.h>
#include <unistd.h>

namespace kavri::storage {

Result<std::string> SystemFolderRoots::roaming_data_folder() const {
  std::optional<std::string> data_home = folders_.data_home();
  if (!data_home) {
    return make_error("Не удалось определить папку данных пользователя: переменная HOME не задана");
  }
  return *data_home;
}

std::optional<std::string> SystemFolderRoots::executable_path() const {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
  // counts as unknown.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::optional<std::string> SystemFolderRoots::environment(const std::string& name) const {
  std::optional<std::string> value = folders_.environment().variable(name);
  // A variable set to an empty value counts as not set.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace kavri::storage
