/*
 * Reads files by their path below KAVRI_SOURCE_DIR, whole and as raw bytes, with separate errors
 * for a failed open and a failed read.
 */
#include "base/testing/repository_data.h"

#include <fstream>
#include <iterator>

namespace kavri::testing {

std::string repository_path(std::string_view relative_path) {
  return std::string(KAVRI_SOURCE_DIR) + "/" + std::string(relative_path);
}

Result<std::string> read_repository_file(std::string_view relative_path) {
  const std::string path = repository_path(relative_path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return make_error("test data missing: " + path + " cannot be opened");
  std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Reaching the end does not set bad(), so an empty file is a success.
  if (in.bad()) return make_error("test data unreadable: " + path);
  return content;
}

}  // namespace kavri::testing
