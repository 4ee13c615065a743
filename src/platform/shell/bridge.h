// The page's command channel: the "kavri" script message handler with reply on the main view's
// content manager. Every message is parsed, checked against the main view's current address and
// handed on as an invocation; its one answer reaches WebKit on the main thread, whichever thread
// gives it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command/invocation.h"
#include "json/value.h"
#include "platform/shell/answer_handover.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kavri::platform {

struct BridgeRoutes {
  // The program's own commands: true when handled; false makes the bridge answer
  // "Command NAME not found".
  std::function<bool(command::Invocation&)> dispatch;
  // Names beginning with "plugin:"; the arguments are always an object here.
  std::function<void(const std::string& name, const json::Value& args, command::Responder)>
      page_operation;
};

struct BridgeOptions {
  WebKitWebView* view = nullptr;                // the main view; the bridge answers only it
  WebKitUserContentManager* content = nullptr;  // the main view's content manager
  std::vector<std::string> origins;             // where the page may call from; the first serves
                                                // the page scheme
  BridgeRoutes routes;
  // Where large answers wait for the page to read them by the page scheme (MainShell::answers);
  // without it every answer goes in the reply itself.
  std::shared_ptr<AnswerHandover> answers;
};

// Registers the handler. The options live as long as the content manager. Main thread only.
void install_bridge(BridgeOptions options);

}  // namespace kavri::platform
