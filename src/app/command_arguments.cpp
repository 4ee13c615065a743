/*
 * Builds the error text for a command that got raw bytes where named arguments were expected.
 */
#include "app/command_arguments.h"

namespace kavri::app {

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  std::string out = "command ";
  out += command;
  out += " expected a value for key ";
  out += key;
  out += " but the IPC call used a bytes payload";
  return out;
}

}  // namespace kavri::app
