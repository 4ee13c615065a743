/*
 * Both commands ask the blocker for a status and serialise it; KAVRI_TRY_ASSIGN returns early on
 * failure, so an error never reaches the JSON writer.
 */
#include "content_blocker/commands.h"

namespace kavri::content_blocker {

Result<std::string> get_content_blocker_status(ContentBlocker& blocker) {
  KAVRI_TRY_ASSIGN(ContentBlockerStatus status, blocker.status());
  return content_blocker_status_to_json(status);
}

Result<std::string> update_content_blocker_filters(ContentBlocker& blocker, bool force) {
  KAVRI_TRY_ASSIGN(ContentBlockerStatus status, blocker.update_filters(force));
  return content_blocker_status_to_json(status);
}

}  // namespace kavri::content_blocker
