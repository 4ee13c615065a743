// One command of the page as the bridge hands it to the dispatcher, and the responder that takes
// its one answer. The bridge parses the arguments object and builds the responder around its
// reply; the dispatcher never sees WebKit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "base/result.h"
#include "json/deferred_object.h"
#include "json/value.h"

namespace kavri::command {

// A success is the compact JSON text of the answer ("null" when the handler gives nothing); a
// failure is the one text the page's call is rejected with.
using Answer = Result<std::string>;

// Takes exactly one answer. The sink is called once, on whichever thread answers; the bridge's
// sink moves the answer to the main thread itself. A responder dropped unanswered answers the
// failure "command NAME ended without an answer", so the page's call never hangs.
class Responder {
 public:
  using Sink = std::function<void(Answer)>;

  Responder(std::string command, Sink sink);
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  // The first answer counts; later ones are ignored. Answers racing from two threads are safe:
  // exactly one reaches the sink.
  void answer(Answer answer);
  bool answered() const;
  // The command's name; empty for a responder that was moved from.
  const std::string& command() const;

 private:
  struct State;
  // Answers the drop failure when nothing was answered yet, then lets go of the sink.
  void drop();

  std::unique_ptr<State> state_;
};

// The arguments arrived as raw bytes instead of a JSON object.
struct BytesPayload {};

// The arguments object: parsed, kept as its checked text (a large message), or raw bytes.
using Arguments = std::variant<json::Value, BytesPayload, json::DeferredObject>;

// The arguments object as a value tree, parsing a deferred one in place; nullptr for bytes.
json::Value* arguments_value(Arguments& arguments);

struct Invocation {
  std::string command;
  Arguments arguments;
  // Whether the calling window holds a web view of its own (the main window does).
  bool caller_has_webview = true;
  Responder responder;
};

}  // namespace kavri::command
