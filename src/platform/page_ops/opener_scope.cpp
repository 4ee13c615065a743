/*
 * Checks what the page asks to open or reveal before it reaches the system opener: addresses
 * against a short list of schemes, paths for being absolute and present on disk.
 */
#include "platform/page_ops/opener_scope.h"

#include <sys/stat.h>

#include <array>

#include "url/url.h"

namespace kavri::platform {

Result<std::string> checked_opener_address(std::string_view text) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  auto refused = [&] { return make_error("Not allowed to open url " + std::string(text)); };
  auto parsed = url::Url::parse(text);
  if (!parsed) return refused();
  for (auto scheme : kSchemes) {
    // Returns the parsed form, not the page's text, so the address launched is the one whose
    // scheme was checked.
    if (parsed->scheme() == scheme) return parsed->href();
  }
  return refused();
}

Result<std::string> checked_reveal_path(std::string_view text) {
  const std::string path(text);
  // A NUL inside the text would end c_str() early, and lstat would then test a shorter path than
  // the one returned.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
    return make_error("Not allowed to reveal path `" + path + "`: not an absolute path");
  }
  struct stat info {};
  // lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
  if (::lstat(path.c_str(), &info) != 0) {
    return make_error("Cannot reveal path `" + path + "`: it does not exist");
  }
  return path;
}

}  // namespace kavri::platform
