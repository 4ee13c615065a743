// The per-user folders and process facts that the placement starts from, injected so that tests
// point them at temporary folders. The real ones follow the XDG base directories: the roaming
// application data folder is $XDG_DATA_HOME (default ~/.local/share).
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "base/user_folders.h"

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

// The real folders of this process: the user's data folder (XDG_DATA_HOME or HOME), the process
// environment, and /proc/self/exe. FOLDERS must outlive the roots.
class SystemFolderRoots : public FolderRoots {
 public:
  explicit SystemFolderRoots(const UserFolders& folders) : folders_(folders) {}
  Result<std::string> roaming_data_folder() const override;
  std::optional<std::string> executable_path() const override;
  std::optional<std::string> environment(const std::string& name) const override;

 private:
  const UserFolders& folders_;
};

}  // namespace kavri::storage
