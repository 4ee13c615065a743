#include "app/test_doors.h"

#include <glib-object.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "json/writer.h"
#include "media/image_store.h"
#include "media/media_address.h"
#include "platform/page_events.h"

namespace kavri::app {
namespace {

const std::string* text_argument(const Invocation& invocation, const char* key) {
  const auto* args = std::get_if<json::Value>(&invocation.arguments);
  const json::Value* value = args != nullptr ? args->find(key) : nullptr;
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  json::append_string(out, text);
  return out;
}

class ReportingOpener final : public platform::SystemOpener {
 public:
  explicit ReportingOpener(WebKitWebView* view) : view_(view) {
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  ~ReportingOpener() override {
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

TestDoors::TestDoors(int argc, char** argv) {
  constexpr std::string_view kPublicServer = "--kavri-test-public-server=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--kavri-test-fail-setup") fail_setup_ = true;
    if (argument.starts_with(kPublicServer)) {
      auto server = parse_test_public_server(argument.substr(kPublicServer.size()));
      if (server) {
        public_server_.emplace(*server);
      } else {
        bad_public_server_ = server.error().message;
      }
    }
  }
}

const url::AddressPolicy& TestDoors::address_policy() {
  if (public_server_) return *public_server_;
  return url::public_address_policy();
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
    platform::emit_page_event(view, *event, *payload);
    invocation.responder.answer(std::string("null"));
    return true;
  }
  if (name == "kavri_test_lift_minimum_size") {
    // The window's own minimum is wider than the page's narrow layouts; the checks lift it to
    // look at those layouts in the real window.
    GtkWidget* top = view != nullptr ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
    if (top == nullptr || !GTK_IS_WINDOW(top)) {
      invocation.responder.answer(make_error("kavri_test_lift_minimum_size needs the main window"));
      return true;
    }
    GdkGeometry hints{};
    hints.min_width = 320;
    hints.min_height = 400;
    gtk_window_set_geometry_hints(GTK_WINDOW(top), nullptr, &hints, GDK_HINT_MIN_SIZE);
    invocation.responder.answer(std::string("null"));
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
    std::string data(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    auto key = app.images.with_contents([&](media::ImageStoreContents& store) {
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
