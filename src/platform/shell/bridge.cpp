#include "platform/shell/bridge.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/main_thread.h"
#include "platform/shell/answer_handover.h"
#include "platform/shell/bridge_message.h"
#include "platform/shell/main_thread_sink.h"
#include "platform/shell/posted_message.h"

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
    auto* text = new std::string(page_reply(std::move(answer), answers.get(), origin));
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

std::optional<std::string_view> address_of(WebKitWebView* view) {
  const char* address = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  if (address == nullptr) return std::nullopt;
  return std::string_view(address);
}

// The bytes of GBytes as the owner parse_bridge_message keeps alive, and their text.
std::shared_ptr<const void> hold_bytes(GBytes* bytes, std::string_view& text) {
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  text = std::string_view(data != nullptr ? data : "", size);
  return std::shared_ptr<const void>(bytes, [](const void* held) {
    g_bytes_unref(static_cast<GBytes*>(const_cast<void*>(held)));
  });
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const BridgeOptions& options = *static_cast<BridgeOptions*>(data);
  if (!caller_may_call(address_of(options.view), options.origins)) {
    reject(reply, std::string(kCallerRefused));
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    reject(reply, "bridge message is not a string");
    return TRUE;
  }
  // The message's bytes stay alive while a large arguments object is read from them.
  std::string_view text;
  std::shared_ptr<const void> bytes = hold_bytes(jsc_value_to_string_as_bytes(value), text);
  // A sync command answers on the main thread already; a task's answer is carried there, and
  // the reply with its script context is let go of there too.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value),
                                                options.answers, page_origin(options.origins));
  options.messages->take(text, std::move(bytes), main_thread_sink(pending),
                         [pending](const std::string& why) { reject(pending->reply, why); });
  return TRUE;
}

// A request of the page scheme carrying a message, kept until it is finished. Let go of
// unfinished (its body could not be taken), it is finished with an error, so the page's fetch
// never hangs. Main thread only, as MessageDesk's finish is.
class HeldRequest {
 public:
  explicit HeldRequest(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~HeldRequest() {
    fail("the host let go of the message unanswered");
    g_object_unref(request_);
  }
  HeldRequest(const HeldRequest&) = delete;
  HeldRequest& operator=(const HeldRequest&) = delete;

  WebKitURISchemeRequest* get() const { return request_; }

  // WebKit drops the answer itself when the request was stopped (its view went away).
  void finish(SchemeReply reply) {
    if (finished_) return;
    finished_ = true;
    finish_scheme_request(request_, std::move(reply));
  }
  void fail(const std::string& why) {
    if (finished_) return;
    finished_ = true;
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, why.c_str());
    webkit_uri_scheme_request_finish_error(request_, error);
    g_error_free(error);
  }

 private:
  WebKitURISchemeRequest* request_;
  bool finished_ = false;
};

PostedCaller caller_of(WebKitURISchemeRequest* request, WebKitWebView* main_view) {
  PostedCaller caller;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  caller.main_view = view != nullptr && view == main_view;
  if (auto address = address_of(view)) caller.address = std::string(*address);
  return caller;
}

struct BodyRead {
  PostedTarget target;
  std::shared_ptr<HeldRequest> request;
  std::shared_ptr<const MessageDesk> desk;
  WebKitWebView* main_view;
};

void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  GOutputStream* out = G_OUTPUT_STREAM(source);
  GError* error = nullptr;
  if (g_output_stream_splice_finish(out, result, &error) < 0) {
    read->request->fail(std::string("the message cannot be read: ") +
                        (error != nullptr ? error->message : "unknown fault"));
    if (error != nullptr) g_error_free(error);
    g_object_unref(out);
    return;
  }
  std::string_view text;
  std::shared_ptr<const void> bytes =
      hold_bytes(g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(out)), text);
  g_object_unref(out);
  std::shared_ptr<HeldRequest> held = std::move(read->request);
  read->desk->take_posted(read->target, caller_of(held->get(), read->main_view), text,
                          std::move(bytes),
                          [held](SchemeReply reply) { held->finish(std::move(reply)); });
}

// Takes a message posted to the page scheme: a caller that may not call the host is refused
// before its body is read; the body is read without blocking the main loop, which itself may
// have to deliver it.
bool take_posted_message(const std::shared_ptr<const MessageDesk>& desk, WebKitWebView* main_view,
                         WebKitURISchemeRequest* request, const SchemeRequest& in) {
  std::optional<PostedTarget> target = posted_target(in);
  if (!target) return false;
  auto held = std::make_shared<HeldRequest>(request);
  if (auto refused = desk->refusal(caller_of(request, main_view))) {
    held->finish(std::move(*refused));
    return true;
  }
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  // No body is an empty text, answered as any text that is no message.
  if (body == nullptr) body = g_memory_input_stream_new();
  GOutputStream* out = g_memory_output_stream_new_resizable();
  g_output_stream_splice_async(
      out, body,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                            G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr, on_body_read,
      new BodyRead{std::move(*target), std::move(held), desk, main_view});
  g_object_unref(body);
  return true;
}

void free_options(gpointer data, GClosure*) { delete static_cast<BridgeOptions*>(data); }

}  // namespace

void install_bridge(BridgeOptions options) {
  auto* owned = new BridgeOptions(std::move(options));
  owned->messages =
      std::make_shared<OrderedMessages>(owned->routes, owned->read_elsewhere, post_to_main);
  if (owned->posted_messages != nullptr) {
    auto desk =
        std::make_shared<const MessageDesk>(owned->messages, owned->origins, owned->answers);
    *owned->posted_messages = [desk, view = owned->view](WebKitURISchemeRequest* request,
                                                         const SchemeRequest& in) {
      return take_posted_message(desk, view, request, in);
    };
  }
  g_signal_connect_data(owned->content, "script-message-with-reply-received::kavri",
                        G_CALLBACK(on_message), owned, free_options, G_CONNECT_DEFAULT);
  webkit_user_content_manager_register_script_message_handler_with_reply(owned->content,
                                                                         kHandlerName, nullptr);
}

}  // namespace kavri::platform
