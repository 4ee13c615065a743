// The floor the shell is measured against: plain GTK 3 and WebKitGTK, one shown window and one
// view, and a "kavri" script message handler with reply that does no dispatching: it echoes what
// it gets ("1" and the text), answers the 100 MB request and prints the page's marks and report.
//   bench_shell_reference startup   an empty page; ends at its first render
//   bench_shell_reference bridge    the bridge page; ends at its report
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench_pages.h"
#include "bench_protocol.h"

namespace {

using namespace kavri::bench_shell;

constexpr std::string_view kBlob = R"({"cmd":"kavri_bench_blob","args":{"bytes":)";
constexpr std::string_view kMark = R"({"cmd":"kavri_bench_mark","args":{"name":")";
constexpr std::string_view kReport = R"({"cmd":"kavri_bench_report","args":)";

bool startup_mode = false;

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
  std::string_view text(data != nullptr ? data : "", size);
  JSCContext* context = jsc_value_get_context(value);

  if (text.starts_with(kBlob)) {
    std::size_t wanted = std::strtoull(std::string(text.substr(kBlob.size())).c_str(), nullptr, 10);
    reply_with(context, reply, "1" + blob_json(wanted));
  } else if (text.starts_with(kMark)) {
    std::string_view rest = text.substr(kMark.size());
    print_mark(rest.substr(0, rest.find('"')));
    reply_with(context, reply, "1null");
    if (startup_mode) gtk_main_quit();
  } else if (text.starts_with(kReport)) {
    std::string_view args = text.substr(kReport.size());
    print_report(args.substr(0, args.size() - 1));
    reply_with(context, reply, "1null");
    gtk_main_quit();
  } else {
    reply_with(context, reply, "1" + std::string(text));
  }
  g_bytes_unref(bytes);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "startup") != 0 && std::strcmp(argv[1], "bridge") != 0)) {
    std::fprintf(stderr, "usage: bench_shell_reference startup|bridge\n");
    return 2;
  }
  startup_mode = std::strcmp(argv[1], "startup") == 0;
  gtk_init(&argc, &argv);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::kavri", G_CALLBACK(on_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "kavri",
                                                                         nullptr);
  if (startup_mode) {
    WebKitUserScript* script = webkit_user_script_new(
        kFirstRenderScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1380, 860);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            startup_mode ? "<!doctype html><html><body></body></html>" : kBridgePage,
                            "about:blank");
  gtk_main();
  return 0;
}
