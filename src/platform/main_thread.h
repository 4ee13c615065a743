// Work handed to the GTK main thread. Every GTK and WebKit call runs there; task threads post to
// it and, when they need the outcome, wait for it. The main thread never waits for a task.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <utility>

namespace kavri::platform {

// Runs JOB on the main thread at its next turn of the default main context. Any thread.
void post_to_main(std::function<void()> job);

// Whether the calling thread is the main thread (it owns the default main context).
bool on_main_thread();

// Runs JOB on the main thread and waits for its result. Never call it on the main thread.
template <typename Job>
auto run_on_main_and_wait(Job job) -> decltype(job()) {
  using T = decltype(job());
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  post_to_main([promise, job = std::move(job)]() mutable {
    if constexpr (std::is_void_v<T>) {
      job();
      promise->set_value();
    } else {
      promise->set_value(job());
    }
  });
  return future.get();
}

}  // namespace kavri::platform
