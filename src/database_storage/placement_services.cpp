/*
 * Fills the service table with pointers to the object's own members, so a copied table would still
 * point into the first object.
 */
#include "database_storage/placement_services.h"

#include <unistd.h>

#include <chrono>

namespace kavri::storage {

SystemPlacement::SystemPlacement(const UserFolders& folders, const Clock& clock) : roots_(folders) {
  services_.roots = &roots_;
  services_.drives = &drives_;
  services_.files = &system_file_ops();
  services_.now_nanoseconds = [&clock] {
    auto since = clock.now().time_since_epoch();
    auto count = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A time before 1970 counts negative and would wrap to a huge unsigned value, hence the 0.
    return count > 0 ? static_cast<unsigned __int128>(count) : 0;
  };
  services_.process_id = [] { return static_cast<std::uint64_t>(::getpid()); };
}

}  // namespace kavri::storage
