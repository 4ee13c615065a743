// The per-user folders and process facts that the placement starts from, injected so that tests
// point them at temporary folders. The real ones follow the XDG base directories: the roaming
// application data folder is $XDG_DATA_HOME (default ~/.local/share).
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace kavri::storage {

class FolderRoots {
 public:
  virtual ~FolderRoots() = default;
  // The roaming application data folder, or the platform's reason why there is none.
  virtual Result<std::string> roaming_data_folder() const = 0;
  // The running program's executable, or nothing when it cannot be told.
  virtual std::optional<std::string> executable_path() const = 0;
  // An environment variable of the process, or nothing when it is not set.
  virtual std::optional<std::string> environment(const std::string& name) const = 0;
};

// The real folders of this process: XDG_DATA_HOME or HOME, and /proc/self/exe.
class SystemFolderRoots : public FolderRoots {
 public:
  Result<std::string> roaming_data_folder() const override;
  std::optional<std::string> executable_path() const override;
  std::optional<std::string> environment(const std::string& name) const override;
};

}  // namespace kavri::storage
