// The native folder picker, as the placement commands see it; the window module backs it with
// the GTK dialog (on the main thread, while the calling task waits) and tests script it.
#pragma once

#include <optional>
#include <string>

namespace kavri::storage {

class FolderDialog {
 public:
  virtual ~FolderDialog() = default;
  // Shows a folder picker titled TITLE with no starting folder; the chosen folder's path, or
  // nothing when the user cancels.
  virtual std::optional<std::string> choose_folder(const std::string& title) = 0;
};

}  // namespace kavri::storage
