#include "app/dispatcher.h"

#include <memory>
#include <utility>

#include "app/command_table.h"

namespace kavri::app {
namespace {

void run_command(const CommandEntry& entry, Invocation& invocation, CommandServices& services) {
  CommandArguments arguments(entry.name, invocation.arguments);
  CommandCall call{entry.name, arguments, services, invocation.caller_has_webview};
  invocation.responder.answer(entry.run(call));
}

}  // namespace

bool invoke_dispatch(Invocation& invocation, CommandServices& services) {
  const CommandEntry* entry = find_command(invocation.command);
  if (entry == nullptr) return false;
  if (entry->mode == CommandMode::kSync) {
    run_command(*entry, invocation, services);
    return true;
  }
  // The task owns the whole invocation, so nothing of it is shared with the main thread, and
  // a copy of the services (their referents outlive the pool), so the caller's may change.
  auto owned = std::make_shared<Invocation>(std::move(invocation));
  services.tasks.post(
      [entry, owned, services]() mutable { run_command(*entry, *owned, services); });
  return true;
}

}  // namespace kavri::app
