// The page operations on a real window and view (an X display of the test's own).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/parse.h"
#include "platform/page_operations.h"

namespace kavri::platform {
namespace {

// Runs once before the tests. A fatal failure here keeps googletest from running them without a
// display.
class GtkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
};
// Registered during static initialisation, before the tests run. Googletest takes ownership of the
// environment, so it is not deleted here.
const auto* const kGtk = ::testing::AddGlobalTestEnvironment(new GtkEnvironment);

// Drains the main context without blocking, then sleeps 1 ms, 50 times over. That gives the X
// server at least 50 ms to answer, but it waits for no particular event, so callers must still
// check the state they need.
void spin() {
  for (int i = 0; i < 50; ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(1000);
  }
}

struct Request {
  std::string kind;
  std::string target;
};

// Stands in for the desktop: it records each request and answers before returning, which run()
// depends on. It holds references to the fixture's members, so a test can read the requests after
// the opener has been given away, and can set a failure after SetUp.
class RecordingOpener final : public SystemOpener {
 public:
  explicit RecordingOpener(std::vector<Request>& requests, std::optional<std::string>& failure)
      : requests_(requests), failure_(failure) {}
  void open_address(const std::string& address, Done done) override {
    requests_.push_back({"open", address});
    finish(std::move(done));
  }
  void reveal(const std::string& path, Done done) override {
    requests_.push_back({"reveal", path});
    finish(std::move(done));
  }

 private:
  void finish(Done done) {
    if (failure_) {
      done(make_error(*failure_));
    } else {
      done(Status{});
    }
  }
  std::vector<Request>& requests_;
  std::optional<std::string>& failure_;
};

class PageOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The fixture's own reference keeps window_ a valid pointer even after a test has had the
    // window destroyed. TearDown gives it back.
    g_object_ref_sink(window_);
    gtk_window_set_default_size(window_, 640, 480);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // The callback stands for the page's side of events: it stores each name and payload in
    // events_, in order of arrival.
    target_.emplace(window_, view_, std::make_unique<RecordingOpener>(requests_, opener_failure_),
                    [this](std::string_view name, std::string_view payload) {
                      events_.emplace_back(std::string(name), std::string(payload));
                    });
    install_page_operations(*target_);
  }

  void TearDown() override {
    // The target goes first, while the window and the view it was given still exist. Destroying
    // the window takes the view with it, and the last spin lets work queued by that run before the
    // next test.
    target_.reset();
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
    spin();
  }

  // The answer of one operation: "1" and the JSON text, or "0" and the error.
  std::string run(const std::string& name, std::string_view args_json = "{}") {
    auto args = json::parse_value(args_json);
    EXPECT_TRUE(args);
    std::optional<std::string> reply;
    // The responder writes to a local variable through a reference, so the answer must come before
    // run() returns; the check below reports an operation that left it for later.
    handle_page_operation(name, *args,
                          command::Responder(name,
                                             [&reply](command::Answer answer) {
                                               reply = answer ? "1" + *answer
                                                              : "0" + answer.error().message;
                                             }),
                          *target_);
    EXPECT_TRUE(reply.has_value()) << name << " was not answered at once";
    return reply.value_or("");
  }

  // Plays the window manager's close request and tells whether a handler kept it from closing the
  // window. The signal is emitted directly, without GTK's event dispatch that destroys a window
  // after an unhandled request, so the window survives a FALSE and the test can go on. The window
  // must be realized first, or it has no GdkWindow to put in the event.
  bool deliver_close() {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window_))));
    gboolean handled = FALSE;
    g_signal_emit_by_name(window_, "delete-event", event, &handled);
    gdk_event_free(event);
    return handled;
  }

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<Request> requests_;
  std::optional<std::string> opener_failure_;
  std::vector<std::pair<std::string, std::string>> events_;
  // Declared last, so it is destroyed before the members that its opener and callback refer to. It
  // is optional because it can be built only once the window exists, and TearDown must end it
  // early.
  std::optional<PageOperationTarget> target_;
};

TEST_F(PageOperations, RefusesWhatTheCapabilityDoesNotGrant) {
  for (const char* name :
       {"plugin:window|hide", "plugin:window|set_position", "plugin:window|set_size",
        "plugin:webview|create_webview", "plugin:webview|set_webview_zoom"}) {
    EXPECT_EQ(run(name), std::string("0Command ") + name + " not allowed by ACL");
  }
  // The fixture never shows the window, so this also tells that no refused command did.
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window_)));
}

TEST_F(PageOperations, ShowsTheWindowAndReportsItsState) {
  EXPECT_EQ(run("plugin:window|is_visible"), "1false");
  EXPECT_EQ(run("plugin:window|show"), "1null");
  spin();
  EXPECT_EQ(run("plugin:window|is_visible"), "1true");
  EXPECT_EQ(run("plugin:window|is_minimized"), "1false");
  // The first 1 is run()'s mark for success and the second is the scale factor.
  EXPECT_EQ(run("plugin:window|scale_factor"), "11");
  int width = 0;
  int height = 0;
  // The expected size is read from GTK and not taken as 640 by 480, since a window manager may
  // choose another.
  gtk_window_get_size(window_, &width, &height);
  EXPECT_EQ(run("plugin:window|inner_size"),
            "1{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}");
}

TEST_F(PageOperations, ColoursTheWindowAndTheViewApart) {
  EXPECT_EQ(run("plugin:window|set_background_color", R"({"color":"#0c121580"})"), "1null");
  // GTK allocates this colour for the caller, hence the gdk_rgba_free below. The alpha 0x80 should
  // read as 128/255, about 0.502; the tolerance of 0.001 is finer than one colour step, 1/255 or
  // about 0.004.
  GdkRGBA* window_colour = nullptr;
  gtk_style_context_get(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STATE_FLAG_NORMAL,
                        "background-color", &window_colour, nullptr);
  ASSERT_NE(window_colour, nullptr);
  EXPECT_NEAR(window_colour->red, 0x0c / 255.0, 1e-3);
  EXPECT_NEAR(window_colour->blue, 0x15 / 255.0, 1e-3);
  EXPECT_NEAR(window_colour->alpha, 0x80 / 255.0, 1e-3);
  gdk_rgba_free(window_colour);

  EXPECT_EQ(run("plugin:webview|set_webview_background_color", R"({"color":"#087d7b"})"), "1null");
  GdkRGBA view_colour{};
  webkit_web_view_get_background_color(view_, &view_colour);
  EXPECT_NEAR(view_colour.green, 0x7d / 255.0, 1e-3);
  EXPECT_NEAR(view_colour.alpha, 1.0, 1e-9);

  // A bad colour changes nothing.
  EXPECT_EQ(run("plugin:webview|set_webview_background_color", R"({"color":"teal"})"),
            "0invalid args `color` for command `plugin:webview|set_webview_background_color`: "
            "invalid colour `teal`: expected #rrggbb or #rrggbbaa");
  // A missing key gets its own message, apart from the one for a value that cannot be read.
  EXPECT_EQ(run("plugin:window|set_background_color", "{}"),
            "0invalid args `color` for command `plugin:window|set_background_color`: "
            "command plugin:window|set_background_color missing required key color");
  webkit_web_view_get_background_color(view_, &view_colour);
  EXPECT_NEAR(view_colour.green, 0x7d / 255.0, 1e-3);
}

TEST_F(PageOperations, AClosePassesToThePageWhileItListens) {
  gtk_widget_show_all(GTK_WIDGET(window_));
  spin();
  EXPECT_FALSE(deliver_close()) << "no listener: the window closes";

  EXPECT_EQ(run("plugin:event|listen", R"({"event":"kavri://close-requested"})"), "1null");
  EXPECT_EQ(run("plugin:event|listen", R"({"event":"kavri://close-requested"})"), "1null");
  EXPECT_TRUE(deliver_close());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0],
            std::make_pair(std::string("kavri://close-requested"), std::string("null")));

  // The page's own close goes the same way.
  EXPECT_EQ(run("plugin:window|close"), "1null");
  // After the loop has run, a second event and a window that still stands show that the close was
  // passed on and not carried out.
  spin();
  EXPECT_EQ(events_.size(), 2u);
  EXPECT_NE(target_->window(), nullptr);

  // Two subscriptions, so one unsubscribe still leaves the close with the page.
  EXPECT_EQ(run("plugin:event|unlisten", R"({"event":"kavri://close-requested"})"), "1null");
  EXPECT_TRUE(deliver_close());
  EXPECT_EQ(run("plugin:event|unlisten", R"({"event":"kavri://close-requested"})"), "1null");
  EXPECT_FALSE(deliver_close());
  // Three closes reached the page: the first delivery, the page's own request and the delivery
  // with one subscription left. The last delivery found no listener and added nothing.
  EXPECT_EQ(events_.size(), 3u);

  // The first 55 characters end at the closing backtick of the command name, so the reason that
  // follows is left open.
  EXPECT_EQ(run("plugin:event|listen", R"({"event":"bad name!"})").substr(0, 55),
            "0invalid args `event` for command `plugin:event|listen`");
}

TEST_F(PageOperations, DestroyEndsTheWindowAndLaterOperationsFail) {
  gtk_widget_show_all(GTK_WIDGET(window_));
  spin();
  bool destroyed = false;
  // The plus turns the lambda, which captures nothing, into the plain function pointer that
  // G_CALLBACK can cast; the flag travels as user data.
  g_signal_connect(window_, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &destroyed);
  // Listening first makes the final check count: destroy must end the window without asking the
  // page, so no close event may appear.
  EXPECT_EQ(run("plugin:event|listen", R"({"event":"kavri://close-requested"})"), "1null");
  EXPECT_EQ(run("plugin:window|destroy"), "1null");
  spin();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(target_->window(), nullptr);
  EXPECT_EQ(run("plugin:window|is_visible"), "0the main window no longer exists");
  EXPECT_TRUE(events_.empty());
}

TEST_F(PageOperations, OpensOnlyCheckedAddressesAndExistingFiles) {
  EXPECT_EQ(run("plugin:opener|open_url", R"({"url":"file:///etc/passwd"})"),
            "0Not allowed to open url file:///etc/passwd");
  EXPECT_EQ(run("plugin:opener|open_url", R"({"url":"kavri://app/index.html"})"),
            "0Not allowed to open url kavri://app/index.html");
  EXPECT_EQ(run("plugin:opener|reveal_item_in_dir", R"({"path":"relative/kavri.sqlite3"})"),
            "0Not allowed to reveal path `relative/kavri.sqlite3`: not an absolute path");
  // The three refusals above were answered before the opener was called.
  EXPECT_TRUE(requests_.empty());

  EXPECT_EQ(run("plugin:opener|open_url", R"({"url":"HTTPS://Example.com/a b"})"), "1null");
  const auto file = std::filesystem::temp_directory_path() / "kavri-reveal-display.sqlite3";
  std::ofstream(file) << "x";
  EXPECT_EQ(run("plugin:opener|reveal_item_in_dir", R"({"path":")" + file.string() + "\"}"),
            "1null");
  ASSERT_EQ(requests_.size(), 2u);
  // The opener gets the normalised address, not the page's text: lower case scheme and host, and
  // the space as %20.
  EXPECT_EQ(requests_[0].target, "https://example.com/a%20b");
  EXPECT_EQ(requests_[1].target, file.string());

  // The opener reads this at its next request, so from here on it fails. Its message must reach
  // the page unchanged.
  opener_failure_ = "Cannot open mailto:a@example.com: no handler";
  EXPECT_EQ(run("plugin:opener|open_url", R"({"url":"mailto:a@example.com"})"),
            "0Cannot open mailto:a@example.com: no handler");
  std::filesystem::remove(file);
}

TEST_F(PageOperations, ResizesOnlyFromAKnownEdge) {
  EXPECT_EQ(run("plugin:window|start_resize_dragging", R"({"edge":"up"})"),
            "0invalid args `edge` for command `plugin:window|start_resize_dragging`: "
            "unknown window edge `up`");
  // No press is held: nothing to start from, and no failure.
  EXPECT_EQ(run("plugin:window|start_resize_dragging", R"({"edge":"south-east"})"), "1null");
  EXPECT_EQ(run("plugin:window|start_dragging"), "1null");
}

}  // namespace
}  // namespace kavri::platform
