#include "app/dispatcher.h"

#include <memory>
#include <utility>

#include "app/command_table.h"
#include "app/library_read_ahead.h"

namespace kavri::app {
namespace {

void run_command(const CommandEntry& entry, Invocation& invocation, CommandServices& services) {
  CommandArguments arguments(entry.name, invocation.arguments);
  CommandCall call{entry.name, arguments, services, invocation.caller_has_webview};
  invocation.responder.answer(std::get<CommandHandler>(entry.run)(call));
}

// On a task worker: reads the arguments and makes the checks, then fills the command's place in
// the database lane; a refused command gives its place up, never having waited for the lock.
void prepare_database_command(const CommandEntry& entry, const std::shared_ptr<Invocation>& owned,
                              LanePlace& place, const CommandServices& services) {
  CommandArguments arguments(entry.name, owned->arguments);
  CommandServices own = services;
  CommandCall call{entry.name, arguments, own, owned->caller_has_webview};
  Result<LaneWork> work = std::get<DatabaseHandler>(entry.run)(call);
  if (!work) {
    owned->responder.answer(std::move(work).error());
    return;
  }
  place.fill([work = std::move(work).value(), owned, services] {
    LaneOutcome outcome = work();
    if (Answer* answer = std::get_if<Answer>(&outcome)) {
      owned->responder.answer(std::move(*answer));
      return;
    }
    if (AnswerThen* first = std::get_if<AnswerThen>(&outcome)) {
      owned->responder.answer(std::move(first->answer));
      first->then();
      return;
    }
    services.tasks.post([finish = std::get<std::function<Answer()>>(std::move(outcome)), owned] {
      owned->responder.answer(finish());
    });
  });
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
  if (entry->mode == CommandMode::kDatabase) {
    // The place is taken here, on the main thread, so the lock comes to the database commands
    // in the order the page sent them, however long each one's arguments take to read.
    std::shared_ptr<LanePlace> place = services.database.take_place();
    // The library read at start goes on only to the one command that may take it, decided here
    // in the order the places are taken.
    CommandServices own = services;
    if (own.read_ahead != nullptr && !own.read_ahead->claim(entry->name)) own.read_ahead = nullptr;
    services.tasks.post(
        [entry, owned, place, own] { prepare_database_command(*entry, owned, *place, own); });
    return true;
  }
  services.tasks.post(
      [entry, owned, services]() mutable { run_command(*entry, *owned, services); });
  return true;
}

}  // namespace kavri::app
