// The stored pair filters.txt + metadata.json in the folder "content-blocker", and its
// replacement as a pair. File operations go through FileSystem so tests can make any step fail.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kavri::content_blocker {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Status create_directories(const std::filesystem::path& path);
  virtual bool exists(const std::filesystem::path& path);
  // Reads the whole file; a file larger than `max_bytes` is refused.
  virtual Result<std::string> read(const std::filesystem::path& path, uint64_t max_bytes);
  virtual Status write(const std::filesystem::path& path, std::string_view bytes);
  virtual Status rename(const std::filesystem::path& from, const std::filesystem::path& to);
  virtual Status remove(const std::filesystem::path& path);
};

struct ContentBlockerPaths {
  std::filesystem::path folder;
  std::filesystem::path filters;   // filters.txt
  std::filesystem::path metadata;  // metadata.json
};

// `data_folder` is the per-user roaming folder joined with the application identifier; the
// folder "content-blocker" inside it is created when missing.
Result<ContentBlockerPaths> content_blocker_paths(const std::filesystem::path& data_folder,
                                                  FileSystem& files);

// "filters.txt" + "next" gives "filters.txt.next".
Result<std::filesystem::path> filter_file_sibling_path(const std::filesystem::path& path,
                                                       std::string_view suffix);

// Replaces both files so that either the old pair or the new pair is in place: the new files are
// written as ".next", the old ones moved aside to ".previous", the new ones moved in and the old
// ones deleted; a failing step puts the old pair back and answers that step's error.
Status store_filter_files(FileSystem& files, const std::filesystem::path& filters_path,
                          std::string_view filters, const std::filesystem::path& metadata_path,
                          std::string_view metadata);

}  // namespace kavri::content_blocker
