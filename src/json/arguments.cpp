/*
 * Builds the two argument error texts; decode_argument nests the second inside the first as its
 * reason when a required key is absent.
 */
#include "json/arguments.h"

#include "json/messages.h"

namespace kavri::json {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return concat({"invalid args `", key, "` for command `", command, "`: ", reason});
}

std::string missing_required_key(std::string_view command, std::string_view key) {
  return concat({"command ", command, " missing required key ", key});
}

}  // namespace kavri::json
