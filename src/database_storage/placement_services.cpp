#include "database_storage/placement_services.h"

#include <unistd.h>

#include <chrono>

namespace kavri::storage {

const PlacementServices& system_placement_services() {
  static const PlacementServices* services = [] {
    auto* made = new PlacementServices();
    made->roots = new SystemFolderRoots();
    made->drives = new SystemDriveClassifier();
    made->files = &system_file_ops();
    made->now_nanoseconds = [] {
      auto since = std::chrono::system_clock::now().time_since_epoch();
      auto count = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
      return count > 0 ? static_cast<unsigned __int128>(count) : 0;
    };
    made->process_id = [] { return static_cast<std::uint64_t>(::getpid()); };
    return made;
  }();
  return *services;
}

}  // namespace kavri::storage
