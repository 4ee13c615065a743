/*
 * Both functions turn the error number of a file operation, 0 for success, into a Status. In
 * write_side_file the first failing step ends the work and picks the sentence put before the
 * cause.
 */
#include "database_storage/side_file_write.h"

#include "base/os_error.h"
#include "database_storage/path_text.h"

namespace kavri::storage {

Status replace_file_atomically(FileOps& files, const std::string& temporary,
                               const std::string& target) {
  if (int error = files.rename_durably(temporary, target); error != 0) {
    return make_error(os_error_text(error));
  }
  return {};
}

Status write_side_file(FileOps& files, const std::string& target, std::string_view bytes,
                       const SideFileMessages& messages) {
  const std::string temporary = temporary_side_file(target);
  int descriptor = -1;
  if (int error = files.create_file(temporary, false, &descriptor); error != 0) {
    return make_error(messages.prepare + os_error_text(error));
  }
  Status result;
  int error = files.write_all(descriptor, bytes);
  // The flush must come before the rename, or a crash could leave the target's name on data that
  // never reached the disk.
  if (error == 0) error = files.sync(descriptor);
  if (error != 0) {
    result = make_error(messages.write + os_error_text(error));
  } else if (Status moved = replace_file_atomically(files, temporary, target); !moved) {
    result = make_error(messages.apply + moved.error().message);
  }
  // Reached after success and failure alike, so the descriptor is closed once on either path.
  files.close_file(descriptor);
  return result;
}

}  // namespace kavri::storage
