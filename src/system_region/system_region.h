// The user's region, read from the locale variables (the territory of LC_ALL, LC_MESSAGES or LANG,
// the first that is set and not empty). Our own code: the rule is a few lines, no library needed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/user_folders.h"

namespace kavri::system_region {

// Answers the value of one environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The lookup over the process's one environment service, which must outlive it.
EnvironmentLookup environment_lookup(const Environment& environment);

// The region in upper case ("RU" for ru_RU.UTF-8), or "" when none can be told. Never fails.
std::string get_system_region(const EnvironmentLookup& lookup);

}  // namespace kavri::system_region
