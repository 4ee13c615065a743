// Test support: the data files kept in the repository (the conformance cases under testdata/),
// read by their path from the top of the repository. A missing or unreadable file is an error
// that names the file, so a test reports it instead of failing on an empty parse.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kavri::testing {

// The absolute path of RELATIVE_PATH inside the repository.
std::string repository_path(std::string_view relative_path);

// The whole content of the repository file RELATIVE_PATH.
Result<std::string> read_repository_file(std::string_view relative_path);

}  // namespace kavri::testing
