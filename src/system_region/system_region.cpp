/*
 * Turns a locale name into a region by cutting out the text between the first underscore and the
 * codeset or modifier, with the variables reached through a lookup that the caller supplies.
 */
#include "system_region/system_region.h"

namespace kavri::system_region {

EnvironmentLookup environment_lookup(const Environment& environment) {
  return [&environment](const char* name) { return environment.variable(name); };
}

std::string get_system_region(const EnvironmentLookup& lookup) {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = lookup(name);
    if (value && !value->empty()) {
      locale = *value;
      break;
    }
  }
  // language[_territory][.codeset][@modifier]
  const std::size_t underscore = locale.find('_');
  // "C" and "POSIX" have no underscore and end here.
  if (underscore == std::string::npos) return "";
  std::string territory = locale.substr(underscore + 1);
  const std::size_t end = territory.find_first_of(".@");
  if (end != std::string::npos) territory.resize(end);
  // A territory is an ISO 3166 code or an M.49 number; anything else is not one we can answer.
  if (territory.empty() || territory.size() > 15) return "";
  // Tested by ASCII range, because the answers of the C library's character functions depend on
  // the process locale.
  for (char& c : territory) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!alpha && !digit) return "";
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return territory;
}

}  // namespace kavri::system_region
