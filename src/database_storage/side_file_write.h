// Writing a side file durably: a temporary file beside the target, written and flushed, then
// moved over the target in one step while still open, and the folder flushed. A failed write
// leaves the previous file intact.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "database_storage/file_ops.h"

namespace kavri::storage {

// The sentences each side file puts before the system's cause.
struct SideFileMessages {
  const char* prepare;  // the temporary file cannot be created
  const char* write;    // writing or flushing it fails
  const char* apply;    // moving it over the target fails
};

Status write_side_file(FileOps& files, const std::string& target, std::string_view bytes,
                       const SideFileMessages& messages);

// Moves the finished TEMPORARY over TARGET in one durable step; the error is the cause alone.
Status replace_file_atomically(FileOps& files, const std::string& temporary,
                               const std::string& target);

}  // namespace kavri::storage
