/*
 * Finds the extension folder from the program's real path, so the current folder has no influence.
 */
#include "platform/article_browser/extension_folder.h"

#include <filesystem>
#include <system_error>

namespace kavri::platform {

std::string article_extension_folder_for(const std::string& program, const std::string& installed) {
  const std::filesystem::path folder = std::filesystem::path(program).parent_path();
  std::filesystem::path beside = folder / "kavri-web-extensions";
  std::error_code error;
  // With an error code, a missing or unreadable path counts as no folder instead of throwing.
  if (std::filesystem::is_directory(beside, error)) return beside.string();
  // Folds ".." textually: /usr/bin with ../lib/x gives /usr/lib/x.
  return (folder / installed).lexically_normal().string();
}

Result<std::string> article_extension_folder() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return make_error("the program's own path cannot be read: " + error.message());
  return article_extension_folder_for(program.string(), KAVRI_EXTENSIONS_FROM_PROGRAM);
}

}  // namespace kavri::platform
