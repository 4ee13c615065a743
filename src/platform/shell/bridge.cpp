#include "platform/shell/bridge.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/shell/answer_handover.h"
#include "platform/shell/bridge_message.h"
#include "platform/shell/main_thread_sink.h"

namespace kavri::platform {
namespace {

constexpr const char kHandlerName[] = "kavri";

// The pending reply of one message: WebKit's reply object and the script context its answer
// value is made in. Both are kept referenced until the answer is given on the main thread, and
// are let go of there. A large answer goes by the page scheme (answer_handover.h); the reply
// value then holds only its address.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::shared_ptr<AnswerHandover> answers;
  std::string origin;

  PendingReply(WebKitScriptMessageReply* r, JSCContext* c, std::shared_ptr<AnswerHandover> a,
               std::string o)
      : reply(webkit_script_message_reply_ref(r)),
        context(JSC_CONTEXT(g_object_ref(c))),
        answers(std::move(a)),
        origin(std::move(o)) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(command::Answer answer) {
    auto* text = new std::string(
        answers != nullptr ? page_reply(std::move(answer), *answers, origin) : reply_text(answer));
    GBytes* bytes = g_bytes_new_with_free_func(
        text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
    JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

void reject(WebKitScriptMessageReply* reply, const std::string& text) {
  webkit_script_message_reply_return_error_message(reply, text.c_str());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const BridgeOptions& options = *static_cast<BridgeOptions*>(data);

  const char* address = webkit_web_view_get_uri(options.view);
  bool allowed = false;
  for (const std::string& origin : options.origins) {
    if (address != nullptr && address_on_origin(address, origin)) allowed = true;
  }
  if (!allowed) {
    reject(reply, "the page at this address may not call the host");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    reject(reply, "bridge message is not a string");
    return TRUE;
  }
  // The message's bytes stay alive while a large arguments object is read from them.
  std::shared_ptr<const void> bytes(jsc_value_to_string_as_bytes(value), [](const void* held) {
    g_bytes_unref(static_cast<GBytes*>(const_cast<void*>(held)));
  });
  gsize size = 0;
  const char* text = static_cast<const char*>(
      g_bytes_get_data(static_cast<GBytes*>(const_cast<void*>(bytes.get())), &size));
  auto parsed =
      parse_bridge_message(std::string_view(text != nullptr ? text : "", size), std::move(bytes));
  if (!parsed) {
    reject(reply, parsed.error().message);
    return TRUE;
  }
  BridgeMessage message = std::move(parsed).value();

  // A sync command answers on the main thread already; a task's answer is carried there, and
  // the reply with its script context is let go of there too.
  command::Responder responder(
      message.command, main_thread_sink(std::make_shared<PendingReply>(
                           reply, jsc_value_get_context(value), options.answers,
                           options.origins.empty() ? std::string() : options.origins.front())));

  if (is_page_operation(message.command)) {
    static const json::Value kNoArguments = json::Value::empty_object();
    const json::Value* args = command::arguments_value(message.arguments);
    options.routes.page_operation(message.command, args != nullptr ? *args : kNoArguments,
                                  std::move(responder));
    return TRUE;
  }
  command::Invocation invocation{message.command, std::move(message.arguments), true,
                                 std::move(responder)};
  if (!options.routes.dispatch(invocation)) {
    invocation.responder.answer(make_error("Command " + message.command + " not found"));
  }
  return TRUE;
}

void free_options(gpointer data, GClosure*) { delete static_cast<BridgeOptions*>(data); }

}  // namespace

void install_bridge(BridgeOptions options) {
  auto* owned = new BridgeOptions(std::move(options));
  g_signal_connect_data(owned->content, "script-message-with-reply-received::kavri",
                        G_CALLBACK(on_message), owned, free_options, G_CONNECT_DEFAULT);
  webkit_user_content_manager_register_script_message_handler_with_reply(owned->content,
                                                                         kHandlerName, nullptr);
}

}  // namespace kavri::platform
