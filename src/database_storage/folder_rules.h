// The rules a folder other than the default database folder must pass to hold the library:
// not a network file system, not the root of a file system, not inside the program's own folder
// or a OneDrive synchronisation folder, and on a fixed local disk.
#pragma once

#include <string>

#include "base/result.h"
#include "database_storage/drive_classifier.h"
#include "database_storage/file_ops.h"
#include "database_storage/folder_roots.h"

namespace kavri::storage {

// Nothing when the canonical FOLDER passes every rule, else the message of the first refusal.
Status check_database_folder_rules(const std::string& folder, const FolderRoots& roots,
                                   const DriveClassifier& drives, FileOps& files);

}  // namespace kavri::storage
