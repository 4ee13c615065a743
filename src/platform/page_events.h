// Events from the host to the page of the main view: a call of the page's window.__kavriEvent
// with the event's name and its payload as JSON text. The payload travels as an argument of the
// call, never as script text built from data.
#pragma once

#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace kavri::platform {

// Main thread only. A page that has not defined window.__kavriEvent (still loading) misses the
// event; nothing fails.
void emit_page_event(WebKitWebView* view, std::string_view name, std::string_view payload_json);

}  // namespace kavri::platform
