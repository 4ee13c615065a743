// The content blocker's commands as the dispatcher routes them: each answers compact JSON text
// or one error text.
#pragma once

#include <string>

#include "base/result.h"
#include "content_blocker/content_blocker.h"

namespace kavri::content_blocker {

// get_content_blocker_status (no arguments; synchronous on the main thread).
Result<std::string> get_content_blocker_status(ContentBlocker& blocker);

// update_content_blocker_filters {force} (a task).
Result<std::string> update_content_blocker_filters(ContentBlocker& blocker, bool force);

}  // namespace kavri::content_blocker
