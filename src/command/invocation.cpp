#include "command/invocation.h"

#include <atomic>
#include <utility>

namespace kavri::command {

json::Value* arguments_value(Arguments& arguments) {
  if (auto* deferred = std::get_if<json::DeferredObject>(&arguments)) {
    // A deferred text was checked when it was kept, so it parses.
    auto parsed = json::parse_deferred(*deferred);
    if (!parsed) return nullptr;
    arguments = std::move(parsed).value();
  }
  return std::get_if<json::Value>(&arguments);
}

struct Responder::State {
  std::string command;
  Sink sink;
  // Set by the first answer, whichever thread gives it; later answers see it and do nothing.
  std::atomic<bool> answered{false};
};

Responder::Responder(std::string command, Sink sink) : state_(std::make_unique<State>()) {
  state_->command = std::move(command);
  state_->sink = std::move(sink);
}

Responder::Responder(Responder&&) noexcept = default;

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    drop();
    state_ = std::move(other.state_);
  }
  return *this;
}

Responder::~Responder() { drop(); }

void Responder::answer(Answer answer) {
  if (!state_ || state_->answered.exchange(true)) return;
  if (state_->sink) state_->sink(std::move(answer));
}

bool Responder::answered() const { return state_ && state_->answered.load(); }

const std::string& Responder::command() const {
  static const std::string kNone;
  return state_ ? state_->command : kNone;
}

void Responder::drop() {
  if (!state_) return;
  // The page's call would wait for ever on a command that never answers.
  answer(make_error("command " + state_->command + " ended without an answer"));
  state_.reset();
}

}  // namespace kavri::command
