// A responder's sink for an answer that must reach a main-thread object (WebKit's reply to a
// script message). A task answers on its own thread and drops its responder there afterwards; a
// sink that merely copied its hold on the target into the job it posts could then let go of the
// target last on that thread, and with it WebKit's reply and the script context, whose engine is
// not safe to release off the main thread. This sink hands its one hold over to the job, so the
// target is used and let go of on the main thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "command/invocation.h"
#include "platform/main_thread.h"

namespace kavri::platform {

// TARGET has `void answer(command::Answer)` (or a const reference), to be called on the main
// thread; the answer is moved on, so that a large one stays one buffer.
template <typename Target>
command::Responder::Sink main_thread_sink(std::shared_ptr<Target> target) {
  return [target = std::move(target)](command::Answer answer) mutable {
    // A responder calls its sink once; after this the sink holds nothing.
    std::shared_ptr<Target> held = std::move(target);
    if (!held) return;
    if (on_main_thread()) {
      held->answer(std::move(answer));
      return;
    }
    post_to_main([held = std::move(held), answer = std::move(answer)]() mutable {
      held->answer(std::move(answer));
    });
  };
}

}  // namespace kavri::platform
