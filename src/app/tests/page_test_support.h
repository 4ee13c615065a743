// Helpers shared by the page tests: the fixture page, files read from disk, independent SHA-256
// hash sources, and a policy split into its directives.
#pragma once

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_assets.h"

namespace kavri::app {

// Written by the build from src/app/tests/page_fixture.
const PageAssets& fixture_page_assets();

namespace testing_support {

inline std::filesystem::path fixture_folder() {
  return std::filesystem::path(KAVRI_SOURCE_DIR) / "src/app/tests/page_fixture";
}

inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Path ("/x/y") to bytes of every regular file under FOLDER.
inline std::map<std::string, std::string> files_on_disk(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    files["/" + entry.path().lexically_relative(folder).generic_string()] =
        read_bytes(entry.path());
  }
  return files;
}

inline std::string sha256_source(std::string_view bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  unsigned char encoded[45];
  EVP_EncodeBlock(encoded, digest, 32);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded)) + "'";
}

// Directive name to its sources, in order.
inline std::map<std::string, std::vector<std::string>> directives(std::string_view policy) {
  std::map<std::string, std::vector<std::string>> out;
  std::stringstream parts{std::string(policy)};
  std::string part;
  while (std::getline(parts, part, ';')) {
    std::stringstream words(part);
    std::string name, source;
    if (!(words >> name)) continue;
    auto& sources = out[name];
    while (words >> source) sources.push_back(source);
  }
  return out;
}

inline std::string header(const std::vector<std::pair<std::string, std::string>>& headers,
                          std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return "<none>";
}

}  // namespace testing_support
}  // namespace kavri::app
