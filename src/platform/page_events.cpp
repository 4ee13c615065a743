/*
 * Delivers a host event by calling a small fixed script in the page with the name and payload as
 * its arguments. The call is asynchronous: emit_page_event returns at once, and finish_call later
 * collects the outcome and frees it, so callers never learn whether the page handled the event.
 */
#include "platform/page_events.h"

#include <webkit2/webkit2.h>

#include <string>

namespace kavri::platform {
namespace {

// The body of an async function in which `name` and `payload` are parameters. The `&&` makes a
// page without the hook evaluate to undefined instead of throwing.
constexpr const char kEventCall[] = "window.__kavriEvent && window.__kavriEvent(name, payload)";

void finish_call(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  // A page that is navigating or gone misses the event; there is nobody to tell.
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
}

}  // namespace

void emit_page_event(WebKitWebView* view, std::string_view name, std::string_view payload_json) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  // The dictionary keys become the script's variable names, so they must match those in
  // kEventCall. The views are copied into strings first because a string_view need not end in a
  // NUL, which g_variant_new_string relies on.
  g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(std::string(name).c_str()));
  g_variant_builder_add(&builder, "{sv}", "payload",
                        g_variant_new_string(std::string(payload_json).c_str()));
  webkit_web_view_call_async_javascript_function(view, kEventCall, -1,
                                                 g_variant_builder_end(&builder), nullptr, nullptr,
                                                 nullptr, finish_call, nullptr);
}

}  // namespace kavri::platform
