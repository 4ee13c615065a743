// The page's command channel: the "kavri" script message handler with reply on the main view's
// content manager, and for large messages requests posted to the page scheme (posted_message.h).
// Every message is checked against the main view's current address, parsed and handed on as an
// invocation (bridge_dispatch.h); its one answer reaches WebKit on the main thread, whichever
// thread gives it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/shell/answer_handover.h"
#include "platform/shell/bridge_dispatch.h"
#include "platform/shell/ordered_messages.h"
#include "platform/shell/scheme_handler.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kavri::platform {

struct BridgeOptions {
  WebKitWebView* view = nullptr;                // the main view; the bridge answers only it
  WebKitUserContentManager* content = nullptr;  // the main view's content manager
  std::vector<std::string> origins;             // where the page may call from; the first serves
                                                // the page scheme
  BridgeRoutes routes;
  // Where large answers wait for the page to read them by the page scheme (MainShell::answers);
  // without it every answer goes in the reply itself.
  std::shared_ptr<AnswerHandover> answers;
  // Set here to take the messages posted to the page scheme (MainShell::posted_messages); without
  // it only the script message handler takes messages.
  std::shared_ptr<SchemeRequestTaker> posted_messages;
  // Where a large message is read, away from the main thread (ordered_messages.h); without it
  // every message is read on the main thread.
  OrderedMessages::Elsewhere read_elsewhere;
  // Made by install_bridge: the order in which both ways hand messages on.
  std::shared_ptr<OrderedMessages> messages;
};

// Registers the handler. The options live as long as the content manager. Main thread only.
void install_bridge(BridgeOptions options);

}  // namespace kavri::platform
