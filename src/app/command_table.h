// The table of the program's own commands: each name with its mode and the handler that decodes
// its arguments in their order, checks its injected values first and calls the module that does
// the work. A command joins the table when its module exists.
#pragma once

#include <span>
#include <string_view>

#include "app/command_arguments.h"
#include "app/command_services.h"
#include "app/invocation.h"

namespace kavri::app {

enum class CommandMode { kSync, kTask };

// What one run of a handler sees.
struct CommandCall {
  std::string_view command;
  CommandArguments& arguments;
  CommandServices& services;
  bool caller_has_webview;
};

using CommandHandler = Answer (*)(CommandCall& call);

struct CommandEntry {
  std::string_view name;
  CommandMode mode;
  CommandHandler run;
};

std::span<const CommandEntry> command_table();

// The entry whose name equals NAME byte for byte, or null.
const CommandEntry* find_command(std::string_view name);

}  // namespace kavri::app
