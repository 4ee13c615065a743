// What every placement operation is given: the folder roots, the drive classifier, the file
// operations and the clock. Tests build their own; the application uses the system's.
#pragma once

#include <cstdint>
#include <functional>

#include "base/clock.h"
#include "database_storage/drive_classifier.h"
#include "database_storage/file_ops.h"
#include "database_storage/folder_roots.h"

namespace kavri::storage {

struct PlacementServices {
  const FolderRoots* roots = nullptr;
  const DriveClassifier* drives = nullptr;
  FileOps* files = nullptr;
  // Nanoseconds since 1970-01-01 UTC (0 before it), and the process id: the names of the
  // temporary and set-aside files of a move.
  std::function<unsigned __int128()> now_nanoseconds;
  std::function<std::uint64_t()> process_id;
};

// The real services of this process over the user's folders and the clock (which must outlive
// them), made once by the application.
class SystemPlacement {
 public:
  SystemPlacement(const UserFolders& folders, const Clock& clock);
  SystemPlacement(const SystemPlacement&) = delete;
  SystemPlacement& operator=(const SystemPlacement&) = delete;
  const PlacementServices& services() const { return services_; }

 private:
  SystemFolderRoots roots_;
  SystemDriveClassifier drives_;
  PlacementServices services_;
};

}  // namespace kavri::storage
