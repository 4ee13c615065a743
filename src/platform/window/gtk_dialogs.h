// The system's file and folder choosers (GtkFileChooserNative, so a desktop portal serves them
// where one runs). A task asks; the dialog is opened on the main thread and answered through its
// "response" signal while the task waits, so the main loop itself never waits for the user.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "database_storage/folder_dialog.h"
#include "portability/file_dialogs.h"

namespace kavri::platform {

class GtkDialogs : public portability::FileDialogs, public storage::FolderDialog {
 public:
  // PARENT (may be null) is the window the dialogs are modal to; it must outlive the object.
  explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}

  // Never on the main thread: the answer comes from the main loop the call would be blocking.
  std::optional<std::string> open_file(const std::string& title, const std::string& filter_name,
                                       const std::string& extension) override;
  std::optional<std::string> save_file(const std::string& title, const std::string& filter_name,
                                       const std::string& extension,
                                       const std::string& suggested_name) override;
  std::optional<std::string> choose_folder(const std::string& title) override;

 private:
  GtkWindow* const parent_;
};

// The filter's pattern: files ending in ".EXTENSION" in any letter case ("*.[oO][pP][mM][lL]").
std::string extension_pattern(const std::string& extension);

}  // namespace kavri::platform
