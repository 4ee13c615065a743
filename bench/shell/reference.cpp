// The floor the shell is measured against: plain GTK 3 and WebKitGTK, one shown window and one
// view, and a "kavri" script message handler with reply that does no dispatching: it echoes what
// it gets ("1" and the text), answers the 100 MB request and prints the page's marks and report.
//   bench_shell_reference startup   an empty page; ends at its first render
//   bench_shell_reference page      the program's own page files, served as the program serves
//                                   them; ends at its first render (the start-up goal's floor)
//   bench_shell_reference bridge    the bridge page; ends at its report
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "bench_pages.h"
#include "bench_protocol.h"

namespace {

using namespace kavri::bench_shell;

// The three prefixes are compared as raw text, so a message must spell them byte for byte, with
// the same key order and no spaces, as JSON.stringify writes it. Whatever follows a prefix is the
// argument's value and the closing braces.
constexpr std::string_view kBlob = R"({"cmd":"kavri_bench_blob","args":{"bytes":)";
constexpr std::string_view kMark = R"({"cmd":"kavri_bench_mark","args":{"name":")";
constexpr std::string_view kReport = R"({"cmd":"kavri_bench_report","args":)";

// Set in main before anything loads and read by on_message, where it makes the first mark end the
// main loop. It is true for both "startup" and "page".
bool startup_mode = false;

// The text moves to a heap string that the GBytes owns and deletes with its last reference, so a
// 100 MB answer is not copied on its way into the bytes. The references taken here are dropped
// once the reply has been given the value.
void reply_with(JSCContext* context, WebKitScriptMessageReply* reply, std::string text) {
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // This view and those cut from it point into the bytes, which is why they are released only at
  // the end of the function. An empty message can come with a null pointer, hence the empty
  // literal.
  std::string_view text(data != nullptr ? data : "", size);
  JSCContext* context = jsc_value_get_context(value);

  if (text.starts_with(kBlob)) {
    // strtoull needs a terminated string, so the rest is copied, and it stops at the first
    // character that is no digit. With a rest of "5}}" it gives 5, and the answer is 1"xxxxx",
    // eight characters.
    std::size_t wanted = std::strtoull(std::string(text.substr(kBlob.size())).c_str(), nullptr, 10);
    reply_with(context, reply, "1" + blob_json(wanted));
  } else if (text.starts_with(kMark)) {
    std::string_view rest = text.substr(kMark.size());
    // The name runs to the next quote, so a name holding an escaped quote would be cut there.
    print_mark(rest.substr(0, rest.find('"')));
    reply_with(context, reply, "1null");
    if (startup_mode) gtk_main_quit();
  } else if (text.starts_with(kReport)) {
    std::string_view args = text.substr(kReport.size());
    // Only the brace that closes the whole message is dropped: {"a":1}} becomes {"a":1}. This
    // needs "args" to be the last member of the message.
    print_report(args.substr(0, args.size() - 1));
    reply_with(context, reply, "1null");
    gtk_main_quit();
  } else {
    reply_with(context, reply, "1" + std::string(text));
  }
  g_bytes_unref(bytes);
  return TRUE;
}

// DATA is main's own context, which lives until the main loop has ended. The body moves to the
// heap because the stream may be read after this function returns, when PAGE is gone.
void serve_program_page(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const kavri::app::GeneratedContext*>(data);
  kavri::app::PageResponse page =
      kavri::app::serve_page_request(context, webkit_uri_scheme_request_get_path(request));
  auto* body = new std::string(std::move(page.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(page.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : page.headers) {
    // WebKit takes the content type through a call of its own, so that header is set there as well
    // as in the list. Header names are compared without regard to case.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // The response takes ownership of the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void serve_bridge_page(WebKitURISchemeRequest* request, gpointer) {
  // The length -1 makes GLib count up to the terminating zero, as the array's size is not known
  // here. The page is static, so there is nothing to free.
  GInputStream* stream = g_memory_input_stream_new_from_data(kBridgePage, -1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, -1, "text/html");
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "startup" && mode != "page" && mode != "bridge") {
    std::fprintf(stderr, "usage: bench_shell_reference startup|page|bridge\n");
    return 2;
  }
  startup_mode = mode != "bridge";
  gtk_init(&argc, &argv);
  WebKitWebContext* web = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(web, "kavri-bench", serve_bridge_page, nullptr, nullptr);
  // Declared outside the branch because the scheme handler keeps its address for as long as the
  // page can ask for files.
  kavri::app::GeneratedContext program;
  if (mode == "page") {
    auto built = kavri::app::build_generated_context();
    if (!built) {
      std::fprintf(stderr, "the page files cannot be read: %s\n", built.error().message.c_str());
      return 1;
    }
    program = std::move(built).value();
    const std::string scheme(kavri::app::kPageScheme);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(web, scheme.c_str(), serve_program_page, &program,
                                           nullptr);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connected before the handler is registered, so that no message can arrive unheard. The detail
  // after "::" must be the name registered below.
  g_signal_connect(content, "script-message-with-reply-received::kavri", G_CALLBACK(on_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "kavri", nullptr);
  if (startup_mode) {
    WebKitUserScript* script =
        webkit_user_script_new(kFirstRenderScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    // Added before any load starts, since a document-start script added later would miss the page.
    // The manager holds its own reference.
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1380, 860);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The content manager can only be given when the view is constructed, hence g_object_new with
  // the property.
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  if (mode == "page") {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view),
                             kavri::app::page_start_address(program).c_str());
  } else if (startup_mode) {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>",
                              "about:blank");
  } else {
    // The bridge page comes from a scheme of its own, as the program's page does.
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "kavri-bench://page/");
  }
  gtk_main();
  return 0;
}
