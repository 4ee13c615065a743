// Where the article browser's web-process extension lives: the folder "kavri-web-extensions"
// beside the running program (/proc/self/exe), so that a release and a test build each load their
// own, whatever the current folder is.
#pragma once

#include <string>

#include "base/result.h"

namespace kavri::platform {

Result<std::string> article_extension_folder();

}  // namespace kavri::platform
