#include "platform/shell/ordered_messages.h"

#include <deque>
#include <optional>
#include <utility>

#include "platform/shell/bridge_message.h"

namespace kavri::platform {

namespace {

struct Waiting {
  std::string_view text;
  std::shared_ptr<const void> owner;
  command::Responder::Sink sink;
  OrderedMessages::Refuse refuse;
  bool read_elsewhere = false;
  // A message read elsewhere, once it is read.
  std::optional<Result<BridgeMessage>> read;
};

}  // namespace

struct OrderedMessages::State {
  BridgeRoutes routes;
  Elsewhere elsewhere;
  OnMain on_main;
  std::deque<std::shared_ptr<Waiting>> queue;
  bool retired = false;

  void hand_on(Result<BridgeMessage> message, command::Responder::Sink sink, const Refuse& refuse) {
    if (!message) {
      refuse(std::move(message).error().message);
      return;
    }
    hand_on_message(routes, std::move(message).value(), std::move(sink));
  }

  // Hands on the messages at the head whose turn it is: up to the first one still being read.
  void drain() {
    while (!retired && !queue.empty()) {
      const std::shared_ptr<Waiting>& head = queue.front();
      if (head->read_elsewhere && !head->read) return;
      std::shared_ptr<Waiting> next = head;
      queue.pop_front();
      hand_on(next->read_elsewhere ? std::move(*next->read)
                                   : parse_bridge_message(next->text, next->owner),
              std::move(next->sink), next->refuse);
    }
  }
};

OrderedMessages::OrderedMessages(BridgeRoutes routes, Elsewhere elsewhere, OnMain on_main)
    : state_(std::make_shared<State>()) {
  state_->routes = std::move(routes);
  state_->elsewhere = std::move(elsewhere);
  state_->on_main = std::move(on_main);
}

OrderedMessages::~OrderedMessages() {
  // A reading still on its way finds nothing to hand on.
  state_->retired = true;
  state_->queue.clear();
}

void OrderedMessages::take(std::string_view text, std::shared_ptr<const void> owner,
                           command::Responder::Sink sink, Refuse refuse) {
  const bool elsewhere = state_->elsewhere && text.size() >= kReadElsewhereBytes;
  if (!elsewhere && state_->queue.empty()) {
    state_->hand_on(parse_bridge_message(text, std::move(owner)), std::move(sink), refuse);
    return;
  }
  // A message that waits keeps its text.
  if (owner == nullptr) {
    auto copy = std::make_shared<const std::string>(text);
    text = *copy;
    owner = std::move(copy);
  }
  auto waiting = std::make_shared<Waiting>(
      Waiting{text, std::move(owner), std::move(sink), std::move(refuse), elsewhere, std::nullopt});
  state_->queue.push_back(waiting);
  if (!elsewhere) return;
  // The reading holds only the text; the sink and the refusal stay on the main thread, where the
  // message is handed on once it is read.
  state_->elsewhere([state = state_, text = waiting->text, owner = waiting->owner,
                     weak = std::weak_ptr<Waiting>(waiting)]() mutable {
    auto read = std::make_shared<Result<BridgeMessage>>(parse_bridge_message(text, owner));
    owner.reset();
    state->on_main([state, weak = std::move(weak), read] {
      if (std::shared_ptr<Waiting> waiting = weak.lock()) waiting->read = std::move(*read);
      state->drain();
    });
  });
}

}  // namespace kavri::platform
