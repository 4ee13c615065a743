#include "platform/article_browser/extension_folder.h"

#include <filesystem>
#include <system_error>

namespace kavri::platform {

Result<std::string> article_extension_folder() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return make_error("the program's own path cannot be read: " + error.message());
  return (program.parent_path() / "kavri-web-extensions").string();
}

}  // namespace kavri::platform
