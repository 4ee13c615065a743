// Where the library database lives: the default folder (the user data folder joined with the
// application identifier) unless database-location-v1.json names another folder. Resolved anew
// for every database command, never cached, so a change of the location file takes effect with
// the next command.
#pragma once

#include <string>

#include "base/result.h"
#include "database_storage/placement_records.h"
#include "database_storage/placement_services.h"

namespace kavri::storage {

struct ResolvedDatabaseLocation {
  std::string database_path;      // directory joined with kavri-v3.db
  std::string directory;          // canonical active folder
  std::string default_directory;  // canonical default folder
  bool is_default = true;
};

// The canonical default folder, created with its parents when missing.
Result<std::string> default_database_folder(const PlacementServices& services);

// Reads the location file; writes nothing but a missing default folder.
Result<ResolvedDatabaseLocation> resolve_database_location(const PlacementServices& services);

// With USE_DEFAULT deletes the location file, else records the canonical FOLDER in it.
Status write_database_location(const PlacementServices& services, const std::string& folder,
                               bool use_default);

DatabaseLocationInfo describe_database_location(const PlacementServices& services,
                                                const ResolvedDatabaseLocation& location);

// Whether PATH names an existing regular file (links followed; any failure counts as no).
bool is_regular_file(FileOps& files, const std::string& path);

}  // namespace kavri::storage
