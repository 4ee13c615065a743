/*
 * Both methods hold the mutex, so once close() returns no later job reaches the executor.
 */
#include "site_proxy/answer_gate.h"

namespace kavri::site_proxy {

void AnswerGate::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (executor_) asio::post(*executor_, std::move(job));
}

void AnswerGate::close() {
  std::lock_guard lock(mutex_);
  executor_.reset();
}

}  // namespace kavri::site_proxy
