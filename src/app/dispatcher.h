// The command dispatcher: the table of the program's own commands, each decoded, run (on the main
// thread or as a task) and answered exactly once.
#pragma once

#include "app/command_services.h"
#include "command/invocation.h"

namespace kavri::app {

// True when the name is one of the table's (compared byte for byte); the invocation is then
// answered, before the call returns (sync commands, argument errors of sync commands) or later
// from its task. False leaves the invocation untouched: the bridge answers "Command NAME not
// found". Called on the main thread only.
bool invoke_dispatch(Invocation& invocation, CommandServices& services);

}  // namespace kavri::app
