// Hands work from other threads (resolver answers) to the relay's own thread, and drops it once
// the relay is gone, so a lookup that ends late never touches a destroyed runtime.
#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "site_proxy/asio.h"

namespace kavri::site_proxy {

class AnswerGate {
 public:
  explicit AnswerGate(asio::any_io_executor executor) : executor_(std::move(executor)) {}

  // Runs JOB on the relay's thread, or destroys it unrun once the gate is closed. Any thread.
  void post(std::function<void()> job);
  void close();

 private:
  std::mutex mutex_;
  std::optional<asio::any_io_executor> executor_;
};

}  // namespace kavri::site_proxy
