// Where the article browser's web-process extension lives: the folder "kavri-web-extensions"
// beside the running program (/proc/self/exe) in a build folder, so that a release and a test
// build each load their own whatever the current folder is; and, for an installed program that
// has no such folder beside it, the installed library folder, found relative to the program so
// that an install under any prefix (or a staged one) finds its own.
#pragma once

#include <string>

#include "base/result.h"

namespace kavri::platform {

// The folder for a program at PROGRAM: beside it when that folder exists, otherwise the program's
// folder joined with INSTALLED (a path relative to the installed program's folder).
std::string article_extension_folder_for(const std::string& program, const std::string& installed);

// The folder for the running program.
Result<std::string> article_extension_folder();

}  // namespace kavri::platform
