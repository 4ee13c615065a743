/*
 * Carries test switches and commands into start-up and the running application. The constructor
 * reads the switches and keeps the results; later hooks use them to pick the address rules, admit
 * servers to the article browser or fail the setup. Once the application runs, handle_command
 * matches a command's name, checks its arguments and answers through the invocation's responder,
 * at once except for scripts, whose answer comes from a WebKit callback. A command fills the queue
 * of chooser answers and later chooser calls empty it, so a check must queue its answers before it
 * triggers a dialog.
 */
#include "app/test_doors.h"

#include <glib-object.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>

#include "content_blocker/literal_address_list_client.h"
#include "json/writer.h"
#include "media/image_store.h"
#include "media/media_address.h"
#include "platform/page_events.h"
#include "url/testing/fake_resolver.h"

namespace kavri::app {
namespace {

// Null covers absent arguments, a missing key and a value that is not a string, so callers need
// one test. The result is borrowed, not a copy: it must not be used once the invocation's
// arguments are gone.
const std::string* text_argument(Invocation& invocation, const char* key) {
  const json::Value* args = command::arguments_value(invocation.arguments);
  const json::Value* value = args != nullptr ? args->find(key) : nullptr;
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

std::string json_string(std::string_view text) {
  std::string out;
  // The two extra bytes are for the quotes append_string puts round the text; escapes may still
  // make it grow.
  out.reserve(text.size() + 2);
  json::append_string(out, text);
  return out;
}

// Reports each request to the page as an event and calls done with success straight away, before
// the call returns. GObject holds the address of view_, so an instance must not be copied.
class ReportingOpener final : public platform::SystemOpener {
 public:
  explicit ReportingOpener(WebKitWebView* view) : view_(view) {
    // GLib sets view_ to null when the view goes away, which is what report() tests before it
    // emits. The view must be a live object here.
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  ~ReportingOpener() override {
    // A view that outlives the opener would otherwise later write null into freed memory. When
    // view_ is already null, the registration went with the view.
    if (view_ != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    }
  }
  ReportingOpener(const ReportingOpener&) = delete;
  ReportingOpener& operator=(const ReportingOpener&) = delete;

  void open_address(const std::string& address, Done done) override {
    report("open_url", address);
    done(Status{});
  }

  void reveal(const std::string& path, Done done) override {
    report("reveal_item_in_dir", path);
    done(Status{});
  }

 private:
  // Both strings go through the JSON writer, so quotes in a path cannot break the payload.
  // Revealing /tmp/a sends {"action":"reveal_item_in_dir","target":"/tmp/a"}. Once the view is
  // gone, nothing is sent.
  void report(std::string_view action, const std::string& target) {
    std::string payload = "{\"action\":";
    json::append_string(payload, action);
    payload += ",\"target\":";
    json::append_string(payload, target);
    payload += '}';
    if (view_ != nullptr) platform::emit_page_event(view_, "kavri://test-opener", payload);
  }

  WebKitWebView* view_;
};

}  // namespace

void ScriptedFileDialogs::push(std::optional<std::string> answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

// Answers leave in the order they were pushed. An empty queue and a queued null both give nullopt,
// so the caller sees a cancelled dialog in either case.
std::optional<std::string> ScriptedFileDialogs::next() {
  std::lock_guard lock(mutex_);
  if (answers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

// Title, filter and extension are ignored: the order of calls alone decides which answer a chooser
// gets.
std::optional<std::string> ScriptedFileDialogs::open_file(const std::string&, const std::string&,
                                                          const std::string&) {
  return next();
}

std::optional<std::string> ScriptedFileDialogs::save_file(const std::string&, const std::string&,
                                                          const std::string&, const std::string&) {
  return next();
}

std::optional<std::string> ScriptedFileDialogs::choose_folder(const std::string&) { return next(); }

TestDoors::TestDoors(int argc, char** argv) {
  constexpr std::string_view kPublicServer = "--kavri-test-public-server=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--kavri-test-fail-setup") fail_setup_ = true;
    if (argument.starts_with(kPublicServer)) {
      // A malformed server cannot fail the constructor, so its reason is kept for before_setup().
      // With several malformed ones the last reason stands, and one is enough to fail start-up
      // even if others parsed.
      auto server = parse_test_public_server(argument.substr(kPublicServer.size()));
      if (server) {
        public_endpoints_.push_back(*server);
      } else {
        bad_public_server_ = server.error().message;
      }
    }
  }
  // Built after the loop, so that the policy covers the servers of every switch. Without any, it
  // stays empty and address_policy() falls back to the ordinary public rule.
  if (!public_endpoints_.empty()) public_servers_.emplace(public_endpoints_);
}

const url::AddressPolicy& TestDoors::address_policy() {
  if (public_servers_) return *public_servers_;
  return url::public_address_policy();
}

std::unique_ptr<url::Resolver> TestDoors::make_resolver() {
  // Knows no name: each one fails with "Name or service not known".
  return std::make_unique<url::testing::FakeResolver>();
}

content_blocker::FilterListClientFactory TestDoors::filter_list_clients() {
  return content_blocker::literal_address_list_clients(address_policy());
}

void TestDoors::adjust_article_browser(platform::ArticleBrowserOptions& browser) {
  // Only the address is handed over, without its port; two servers on one address add it twice.
  for (const url::SocketAddress& server : public_endpoints_) {
    browser.admitted_addresses.push_back(server.address.to_string());
  }
}

void TestDoors::adjust_page(platform::MainPageOptions& page) {
  page.developer_extras = true;
  page.automation = true;
}

std::unique_ptr<platform::SystemOpener> TestDoors::make_opener(WebKitWebView* view) {
  return std::make_unique<ReportingOpener>(view);
}

Status TestDoors::before_setup() {
  if (fail_setup_) return make_error("the setup hook was told to fail");
  if (bad_public_server_) return make_error(*bad_public_server_);
  return {};
}

// Each matched command returns true even when it refuses its arguments, because the responder has
// then been used; false leaves the invocation untouched for the dispatcher.
bool TestDoors::handle_command(Invocation& invocation, RunningApplication& app) {
  WebKitWebView* view = app.view;
  const std::string& name = invocation.command;
  if (name == "kavri_test_echo") {
    // {text}: answers the text, the whole way back through the bridge.
    const std::string* text = text_argument(invocation, "text");
    if (text == nullptr) {
      invocation.responder.answer(make_error("kavri_test_echo needs a text"));
    } else {
      invocation.responder.answer(json_string(*text));
    }
    return true;
  }
  if (name == "kavri_test_emit") {
    // {name, payload}: the payload is the event's JSON text.
    const std::string* event = text_argument(invocation, "name");
    const std::string* payload = text_argument(invocation, "payload");
    if (event == nullptr || payload == nullptr || view == nullptr) {
      invocation.responder.answer(make_error("kavri_test_emit needs a name and a payload"));
      return true;
    }
    // The payload is passed on as it came, not quoted again, so {"a":1} reaches the page as an
    // object rather than a string.
    platform::emit_page_event(view, *event, *payload);
    invocation.responder.answer(std::string("null"));
    return true;
  }
  if (name == "kavri_test_answer_file_dialogs") {
    // {answers}: a list of paths and nulls, the answers of the next file and folder choosers.
    const auto* args = std::get_if<json::Value>(&invocation.arguments);
    const json::Value* answers = args != nullptr ? args->find("answers") : nullptr;
    bool valid = answers != nullptr && answers->is_array();
    if (valid) {
      // The whole list is checked before anything is queued: ["/tmp/a", 3] is refused and leaves
      // the queue as it was.
      for (const json::Value& answer : answers->as_array())
        valid = valid && (answer.is_string() || answer.is_null());
    }
    if (!valid) {
      invocation.responder.answer(
          make_error("kavri_test_answer_file_dialogs needs a list of paths and nulls"));
      return true;
    }
    for (const json::Value& answer : answers->as_array()) {
      dialogs_.push(answer.is_string() ? std::optional<std::string>(answer.as_string())
                                       : std::nullopt);
    }
    invocation.responder.answer(std::string("null"));
    return true;
  }
  if (name == "kavri_test_lift_minimum_size") {
    // The window's own minimum is wider than the page's narrow layouts; the checks lift it to
    // look at those layouts in the real window.
    GtkWidget* top = view != nullptr ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
    // For a widget outside any window GTK returns the topmost widget itself, so being non-null
    // does not prove it is a window.
    if (top == nullptr || !GTK_IS_WINDOW(top)) {
      invocation.responder.answer(make_error("kavri_test_lift_minimum_size needs the main window"));
      return true;
    }
    GdkGeometry hints{};
    hints.min_width = 320;
    hints.min_height = 400;
    // The flag tells GTK that only the minimum fields of the hints are set; the zeroed rest is not
    // read.
    gtk_window_set_geometry_hints(GTK_WINDOW(top), nullptr, &hints, GDK_HINT_MIN_SIZE);
    invocation.responder.answer(std::string("null"));
    return true;
  }
  if (name == "kavri_test_article_state") {
    // What WebKit and GTK hold of the article browser, read back from them.
    if (app.article_browser == nullptr) {
      invocation.responder.answer(make_error("kavri_test_article_state needs the article browser"));
      return true;
    }
    platform::ArticleBrowserReadback state = app.article_browser->readback();
    std::string out = std::string("{\"open\":") + (state.open ? "true" : "false");
    out += ",\"uri\":" + json_string(state.uri);
    out += ",\"zoom\":" + std::to_string(state.zoom);
    out += std::string(",\"muted\":") + (state.muted ? "true" : "false");
    out += std::string(",\"visible\":") + (state.visible ? "true" : "false");
    out += ",\"x\":" + std::to_string(state.x) + ",\"y\":" + std::to_string(state.y);
    out += ",\"width\":" + std::to_string(state.width);
    out += ",\"height\":" + std::to_string(state.height);
    out += ",\"userAgent\":" + json_string(state.user_agent);
    out += ",\"finishedLoads\":" + std::to_string(state.finished_loads);
    auto profile = app.article_browser->profile_folder();
    // A profile folder that cannot be had is reported as an empty string, and the command still
    // succeeds.
    out += ",\"profile\":" + json_string(profile ? *profile : "");
    out += '}';
    invocation.responder.answer(std::move(out));
    return true;
  }
  if (name == "kavri_test_article_script") {
    // {script}: runs in the article page's own world (as the page's scripts do) and answers its
    // value as JSON text; a promise is awaited.
    const std::string* script = text_argument(invocation, "script");
    WebKitWebView* article = app.article_browser != nullptr ? app.article_browser->view() : nullptr;
    if (script == nullptr || article == nullptr) {
      invocation.responder.answer(
          make_error("kavri_test_article_script needs a script and a browser"));
      return true;
    }
    // The answer comes after this function has returned, so the responder moves to the heap. The
    // callback takes ownership back at once and frees it on each path.
    auto* responder = new Responder(std::move(invocation.responder));
    // The script is the body of an async function, so it needs a return to give a value: "return 1
    // + 1" answers 2. Length -1 means zero-terminated, and the null world name selects the page's
    // own world.
    webkit_web_view_call_async_javascript_function(
        article, script->c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Responder> held(static_cast<Responder*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          if (value == nullptr) {
            held->answer(make_error(error != nullptr ? error->message : "the script failed"));
            if (error != nullptr) g_error_free(error);
            return;
          }
          // An undefined result has no JSON form, so it is answered as null, as is a value that
          // cannot be serialised.
          gchar* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
          held->answer(std::string(json != nullptr ? json : "null"));
          g_free(json);
          g_object_unref(value);
        },
        responder);
    return true;
  }
  if (name == "kavri_test_store_image") {
    // {png}: base64 of a PNG; answers its media address as resolve_safe_media_asset would.
    const std::string* png = text_argument(invocation, "png");
    if (png == nullptr) {
      invocation.responder.answer(make_error("kavri_test_store_image needs a png"));
      return true;
    }
    gsize length = 0;
    guchar* bytes = g_base64_decode(png->c_str(), &length);
    // The length is passed explicitly because PNG data contains zero bytes, which would cut a C
    // string short.
    std::string data(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    auto key = app.images.with_contents([&](media::ImageStoreContents& store) {
      // The name is built from the store's own counter while its contents are held: with next_key
      // 7 it is "test:7".
      return media::image_store_insert(store, "test:" + std::to_string(store.next_key), data);
    });
    if (!key) {
      invocation.responder.answer(make_error("the image store is unusable"));
    } else {
      invocation.responder.answer(json_string(media::media_address(*key)));
    }
    return true;
  }
  return false;
}

}  // namespace kavri::app
