// The application's opener. Test builds hand nothing to the system: their opener reports each
// request to the page instead, so end-to-end checks see what a click or a call would have
// opened without a browser being started.
#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

#include "json/writer.h"
#include "platform/page_events.h"
#include "platform/page_operations.h"

namespace kavri::platform {
namespace {

#ifdef KAVRI_TEST_HOOKS
class ReportingOpener final : public SystemOpener {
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
    if (view_ != nullptr) emit_page_event(view_, "kavri://test-opener", payload);
  }

  WebKitWebView* view_;
};
#endif

}  // namespace

std::unique_ptr<SystemOpener> make_application_opener([[maybe_unused]] WebKitWebView* view) {
#ifdef KAVRI_TEST_HOOKS
  return std::make_unique<ReportingOpener>(view);
#else
  return make_system_opener();
#endif
}

}  // namespace kavri::platform
