#include "app/command_pool.h"

namespace kavri::app {

Result<std::unique_ptr<CommandPool>> CommandPool::start(std::size_t workers) {
  auto started = BlockingPool::start("kavri-task", workers);
  if (!started) {
    return make_error("Не удалось запустить потоки команд: " + started.error().message);
  }
  return std::unique_ptr<CommandPool>(new CommandPool(std::move(started).value()));
}

void CommandPool::post(std::function<void()> task) { workers_->post(std::move(task)); }

}  // namespace kavri::app
