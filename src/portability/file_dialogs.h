#pragma once

#include <optional>
#include <string>

namespace kavri::portability {

// The system's file dialogs. Each call blocks the calling task (never the main loop) until the
// user answers; nothing means the dialog was cancelled. Tests replace it with a scripted one.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // One filter: `filter_name` with the files ending in ".`extension`".
  virtual std::optional<std::string> open_file(const std::string& title,
                                               const std::string& filter_name,
                                               const std::string& extension) = 0;
  virtual std::optional<std::string> save_file(const std::string& title,
                                               const std::string& filter_name,
                                               const std::string& extension,
                                               const std::string& suggested_name) = 0;
  virtual std::optional<std::string> choose_folder(const std::string& title) = 0;
};

}  // namespace kavri::portability
