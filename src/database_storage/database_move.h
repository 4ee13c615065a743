// Moving the library database between folders. A move is a verified copy, never a file move: the
// database in force is copied into a temporary file in the target folder and verified, a
// database already there is set aside under a new name, and only then does the copy take the
// name kavri-v3.db. The location in force switches in one step, when the location file is
// written; every failure before that undoes itself, so the old or the new library always opens.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "database_storage/placement_records.h"
#include "database_storage/placement_services.h"

namespace kavri::storage {

// One file moved aside: where it was and its set-aside path.
struct DisplacedFile {
  std::string original;
  std::string set_aside;
};

struct DisplacedDatabase {
  std::vector<DisplacedFile> files;  // in the order they were moved
  std::optional<std::string> set_aside_database;
};

// The process id, "-" and nanoseconds since 1970 (0 before it): names the files of one move.
std::string move_suffix(const PlacementServices& services);

// The canonical TARGET after checking it and proving that files can be written there.
Result<std::string> probe_database_folder(const PlacementServices& services,
                                          const std::string& target,
                                          const std::string& default_folder,
                                          bool restoring_default);

// Sets the database files at TARGET_DATABASE aside under names with SUFFIX.
Result<DisplacedDatabase> relocate_database_files(const PlacementServices& services,
                                                  const std::string& target_database,
                                                  const std::string& suffix);

// Moves set-aside files back, last first.
Status restore_previous_database(const PlacementServices& services,
                                 const std::vector<DisplacedFile>& files);

// Removes DATABASE and its companions, ignoring every failure.
void remove_database_files(const PlacementServices& services, const std::string& database);

// The whole move; the caller holds the database lock.
Result<DatabaseRelocationResult> move_database_to_folder(const PlacementServices& services,
                                                         const std::string& target,
                                                         bool restoring_default);

}  // namespace kavri::storage
