// The main window and view on a real display: the page scheme with its headers, the bridge's
// routes and answers, its refusal of a page off its origins, events, the addresses the view may
// show, the page's first frames drawn while the window is still hidden, the picture of them that
// stands in for the view as it moves into the window, a large answer read in parts side by side
// from the page scheme (plain, or deflated when asked so), and a large message posted to it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "base/testing/temp_folder.h"
#include "json/parse.h"
#include "json/writer.h"
#include "platform/page_events.h"
#include "platform/shell/bridge.h"
#include "platform/shell/main_shell.h"
#include "platform/shell/stage_cover.h"

namespace kavri::platform {
namespace {

constexpr const char kPage[] = R"(<!doctype html><html><body><script>
const post = (cmd, args) =>
  window.webkit.messageHandlers.kavri.postMessage(JSON.stringify({ cmd, args }));
window.__kavriEvent = (name, payload) => post("event", { name, payload });
requestAnimationFrame(() => requestAnimationFrame(() => post("framed", { state: document.visibilityState })));
fetch("/data").then((r) => r.text().then((body) => post("fetched", { status: r.status, header: r.headers.get("X-Check"), body })));
post("echo", { text: "ёж" }).then((reply) => post("reply", { reply }));
post("nope", {}).then((reply) => post("reply", { reply }));
post("plugin:window|minimize", {}).then((reply) => post("reply", { reply }));
const postToScheme = (message) => fetch(location.origin + "/.kavri-message", {
  method: "POST", body: message, cache: "no-store", headers: { "Content-Type": "text/plain;charset=UTF-8" } });
const posted = postToScheme(JSON.stringify({ cmd: "go", args: {} }))
  .then(async (r) => r.status + " " + (await r.text()), (error) => "failed " + error);
post("go", {}).then(null, async (error) => {
  document.title = "refused: " + error.message + " | posted: " + (await posted);
});
// A handed-over answer's parts read side by side, as the page's bridge reads them; QUERY asks
// for them deflated.
const readParts = async (reply, query) => {
  const [address, count] = reply.slice(1).split(" ");
  const parts = await Promise.all(Array.from({ length: Number(count) }, async (_, index) => {
    const read = await fetch(`${address}/${index}${query}`, { cache: "no-store" });
    const body = query ? read.body.pipeThrough(new DecompressionStream("deflate")) : read.body;
    return { text: await new Response(body).text(), part: read.headers.get("Kavri-Answer-Part"),
             type: read.headers.get("Content-Type") };
  }));
  const again = await fetch(`${address}/0${query}`);
  return { path: new URL(address).pathname, count: Number(count), again: again.status,
           text: parts.map((part) => part.text).join(""), headers: parts.map((part) => part.part),
           type: parts[0].type };
};
const large = JSON.stringify({ cmd: "echo", args: { text: "ё".repeat(1 << 20) + "end" } });
postToScheme(large).then(async (r) => {
  const reply = await r.text();
  const answer = reply[0] === "2" ? await readParts(reply, "?deflate") : { text: "" };
  const read = await fetch("/.kavri-message");
  post("posted", { origin: location.origin, status: r.status, mark: reply[0], count: answer.count,
                   length: answer.text.length, end: answer.text.slice(-6), read: read.status,
                   type: answer.type });
}, (error) => post("posted", { error: String(error) }));
post("big", {}).then(async (reply) => {
  const answer = await readParts(reply, "");
  post("handed", { mark: reply[0], path: answer.path, count: answer.count,
                   length: answer.text.length, end: answer.text.slice(-4), again: answer.again,
                   type: answer.type, headers: answer.headers });
}).catch((error) => post("handed", { error: String(error) }));
</script></body></html>)";

// An answer large enough to go by the page scheme.
std::string big_answer() { return "\"" + std::string(2 << 20, 'x') + "ёж\""; }

void turn_until(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

class MainShellDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  // A shell whose page scheme "kavri" serves the test page at /index.html and a text at /data.
  std::unique_ptr<MainShell> make_shell(std::vector<std::string> bridge_origins) {
    MainWindowOptions window{"test", 800, 600, 400, 300, true, false, {}};
    MainPageOptions page;
    page.page_scheme = "kavri";
    page.origins = {"kavri://app"};
    page.start_address = "kavri://app/index.html";
    page.data_folder = folder_.file("data");
    page.cache_folder = folder_.file("cache");
    page.page = [](const SchemeRequest& request) {
      if (request.path == "/data") {
        return SchemeReply{203, {{"Content-Type", "text/plain"}, {"X-Check", "yes"}}, "the data"};
      }
      return SchemeReply{200, {{"Content-Type", "text/html; charset=utf-8"}}, kPage};
    };
    page.media_scheme = "kavri-media";
    page.media = [](const SchemeRequest&) { return SchemeReply{}; };
    auto shell = MainShell::create(window, page);
    EXPECT_TRUE(shell.ok());
    if (!shell.ok()) return nullptr;

    BridgeOptions bridge;
    bridge.view = shell.value()->view();
    bridge.content = shell.value()->content();
    bridge.origins = std::move(bridge_origins);
    bridge.answers = shell.value()->answers();
    bridge.posted_messages = shell.value()->posted_messages();
    bridge.routes.dispatch = [this](command::Invocation& invocation) {
      // A large message's arguments are read from its text only here.
      const json::Value& args = *command::arguments_value(invocation.arguments);
      if (invocation.command == "nope") return false;
      if (invocation.command == "big") {
        invocation.responder.answer(big_answer());
      } else if (invocation.command == "echo") {
        invocation.responder.answer(json::to_json_text(args));
      } else {
        received_.emplace(invocation.command, args);
        invocation.responder.answer(std::string("null"));
      }
      return true;
    };
    bridge.routes.page_operation = [this](const std::string& name, const json::Value&,
                                          command::Responder responder) {
      operations_.push_back(name);
      responder.answer(make_error("Command " + name + " not allowed by ACL"));
    };
    install_bridge(std::move(bridge));
    return std::move(shell).value();
  }

  std::vector<std::string> replies() const {
    std::vector<std::string> out;
    for (const auto& [name, value] : received_) {
      if (name == "reply") out.push_back(value.find("reply")->as_string());
    }
    return out;
  }

  testing::TempFolder folder_;
  std::multimap<std::string, json::Value> received_;
  std::vector<std::string> operations_;
};

TEST_F(MainShellDisplay, ThePageRendersWhileHiddenAndTalksToTheHost) {
  auto shell = make_shell({"kavri://app"});
  ASSERT_NE(shell, nullptr);
  shell->load_page();
  // The page's second frame comes while the window is hidden: the page may then show it.
  turn_until([&] { return received_.count("framed") > 0; });
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(shell->window())));
  EXPECT_EQ(received_.find("framed")->second.find("state")->as_string(), "visible");

  turn_until([&] { return received_.count("fetched") > 0 && received_.count("reply") == 3; });
  const json::Value& fetched = received_.find("fetched")->second;
  EXPECT_EQ(fetched.find("status")->number_as_double(), 203);
  EXPECT_EQ(fetched.find("header")->as_string(), "yes");
  EXPECT_EQ(fetched.find("body")->as_string(), "the data");
  auto got = replies();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"0Command nope not found",
                                           "0Command plugin:window|minimize not allowed by ACL",
                                           "1{\"text\":\"ёж\"}"}));
  EXPECT_EQ(operations_, std::vector<std::string>{"plugin:window|minimize"});

  // A large answer is not a string of the reply: the page reads its parts side by side, once
  // each, from under its address, each telling which it is and its size in bytes.
  turn_until([&] { return received_.count("handed") > 0; });
  const json::Value& handed = received_.find("handed")->second;
  ASSERT_EQ(handed.find("error"), nullptr) << handed.find("error")->as_string();
  EXPECT_EQ(handed.find("mark")->as_string(), "2");
  EXPECT_TRUE(handed.find("path")->as_string().starts_with(kAnswerPath));
  EXPECT_EQ(handed.find("count")->number_as_double(), 2);
  EXPECT_EQ(handed.find("length")->number_as_double(), (2 << 20) + 4);
  EXPECT_EQ(handed.find("end")->as_string(), "xёж\"");
  EXPECT_EQ(handed.find("again")->number_as_double(), 404);
  EXPECT_EQ(handed.find("type")->as_string(), "application/json; charset=utf-8");
  const std::size_t half = big_answer().size() / 2;  // amid the letters x
  EXPECT_EQ(json::to_json_text(*handed.find("headers")),
            "[\"0 2 " + std::to_string(half) + "\",\"1 2 " +
                std::to_string(big_answer().size() - half) + "\"]");
  EXPECT_EQ(shell->answers()->size(), 0u);

  // A large message is posted to the page scheme; its large answer comes back by its address in
  // parts, asked for deflated: the page inflates the same text.
  turn_until([&] { return received_.count("posted") > 0; });
  const json::Value& posted = received_.find("posted")->second;
  ASSERT_EQ(posted.find("error"), nullptr) << posted.find("error")->as_string();
  EXPECT_EQ(posted.find("origin")->as_string(), "kavri://app");
  EXPECT_EQ(posted.find("status")->number_as_double(), 200);
  EXPECT_EQ(posted.find("mark")->as_string(), "2");
  EXPECT_EQ(posted.find("count")->number_as_double(), 2);
  EXPECT_EQ(posted.find("length")->number_as_double(), (1 << 20) + 3 + 11);
  EXPECT_EQ(posted.find("end")->as_string(), "ёend\"}");
  EXPECT_EQ(posted.find("read")->number_as_double(), 405);
  EXPECT_EQ(posted.find("type")->as_string(), kDeflatedAnswerType);
  EXPECT_EQ(shell->answers()->size(), 0u);

  // Shown, the view moves into the window and goes on working.
  gtk_widget_show(GTK_WIDGET(shell->window()));
  emit_page_event(shell->view(), "kavri-test://ping", R"({"n":1})");
  turn_until([&] { return received_.count("event") > 0; });
  const json::Value& event = received_.find("event")->second;
  EXPECT_EQ(event.find("name")->as_string(), "kavri-test://ping");
  EXPECT_EQ(event.find("payload")->as_string(), R"({"n":1})");
  EXPECT_EQ(gtk_widget_get_toplevel(GTK_WIDGET(shell->view())), GTK_WIDGET(shell->window()));
}

TEST_F(MainShellDisplay, AnAnswerDeflatedAheadIsReadAsTheSameText) {
  auto shell = make_shell({"kavri://app"});
  ASSERT_NE(shell, nullptr);
  // Each part is deflated as soon as it is kept, long before the page asks for it.
  int deflated = 0;
  shell->answers()->deflate_ahead([&deflated](std::function<void()> job) {
    job();
    ++deflated;
  });
  shell->load_page();
  turn_until([&] { return received_.count("posted") > 0 && received_.count("handed") > 0; });
  const json::Value& posted = received_.find("posted")->second;
  ASSERT_EQ(posted.find("error"), nullptr) << posted.find("error")->as_string();
  EXPECT_EQ(posted.find("count")->number_as_double(), 2);
  EXPECT_EQ(posted.find("length")->number_as_double(), (1 << 20) + 3 + 11);
  EXPECT_EQ(posted.find("end")->as_string(), "ёend\"}");
  EXPECT_EQ(posted.find("type")->as_string(), kDeflatedAnswerType);
  // Read plain, a part deflated ahead is still its plain bytes.
  const json::Value& handed = received_.find("handed")->second;
  ASSERT_EQ(handed.find("error"), nullptr) << handed.find("error")->as_string();
  EXPECT_EQ(handed.find("length")->number_as_double(), (2 << 20) + 4);
  EXPECT_EQ(handed.find("end")->as_string(), "xёж\"");
  EXPECT_EQ(handed.find("type")->as_string(), "application/json; charset=utf-8");
  EXPECT_EQ(deflated, 4);
}

// A drawing of two colours side by side, the right one reaching the bottom-right corner.
struct Halves {
  guint32 left = 0;
  guint32 right = 0;
  int draws = 0;
};

void set_colour(cairo_t* cr, guint32 rgb) {
  cairo_set_source_rgb(cr, (rgb >> 16) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

gboolean draw_halves(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* halves = static_cast<Halves*>(data);
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  set_colour(cr, halves->left);
  cairo_rectangle(cr, 0, 0, width / 2, height);
  cairo_fill(cr);
  set_colour(cr, halves->right);
  cairo_rectangle(cr, width / 2, 0, width - width / 2, height);
  cairo_fill(cr);
  ++halves->draws;
  return TRUE;
}

guint32 pixel_at(cairo_surface_t* surface, int x, int y) {
  const cairo_rectangle_int_t one{x, y, 1, 1};
  cairo_surface_t* image = cairo_surface_map_to_image(surface, &one);
  guint32 pixel = 0;
  std::memcpy(&pixel, cairo_image_surface_get_data(image), sizeof pixel);
  cairo_surface_unmap_image(surface, image);
  return pixel & 0xffffff;
}

// An offscreen stage showing a drawing of HALVES, 64 x 48; AREA is the drawing.
GtkWidget* staged_halves(Halves& halves, GtkWidget*& area) {
  GtkWidget* stage = gtk_offscreen_window_new();
  area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, 64, 48);
  g_signal_connect(area, "draw", G_CALLBACK(draw_halves), &halves);
  gtk_container_add(GTK_CONTAINER(stage), area);
  gtk_widget_show_all(stage);
  return stage;
}

TEST_F(MainShellDisplay, TheStagesPictureIsItsLastFrameOrNoneWhileItIsFlat) {
  struct Case {
    guint32 left;
    guint32 right;
    bool pictured;
  };
  for (const Case& check : {Case{0x102030, 0xc08040, true}, Case{0x5a5a5a, 0x5a5a5a, false}}) {
    SCOPED_TRACE(check.pictured ? "two colours" : "one colour");
    Halves halves{check.left, check.right};
    GtkWidget* area = nullptr;
    GtkWidget* stage = staged_halves(halves, area);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(window);
    turn_until([&] { return halves.draws > 0 && !gtk_events_pending(); });

    std::unique_ptr<StagePicture> picture =
        stage_picture(GTK_OFFSCREEN_WINDOW(stage), window, area);
    gtk_widget_destroy(stage);
    ASSERT_EQ(picture != nullptr, check.pictured);
    if (picture != nullptr) {
      // The stage is gone: the picture is a copy of its own.
      EXPECT_EQ(pixel_at(picture->surface.get(), 1, 1), check.left);
      EXPECT_EQ(pixel_at(picture->surface.get(), 63, 47), check.right);
      EXPECT_NEAR(picture->corner[0], 0xc0 / 255.0, 1e-6);
      EXPECT_NEAR(picture->corner[1], 0x80 / 255.0, 1e-6);
      EXPECT_NEAR(picture->corner[2], 0x40 / 255.0, 1e-6);
    }
    gtk_widget_destroy(window);
  }
}

// As the main shell does: the stage's picture is taken as the window is realized on its way to
// being shown.
TEST_F(MainShellDisplay, AShownWindowLooksAtTheDrawnViewOnceForItsPicture) {
  Halves halves{0x102030, 0xc08040};
  GtkWidget* area = nullptr;
  GtkWidget* stage = staged_halves(halves, area);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  struct Taken {
    GtkWidget* stage;
    GtkWidget* view;
    std::unique_ptr<StagePicture> picture;
  } taken{stage, area, nullptr};
  g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* shown, Taken* t) {
                     t->picture = stage_picture(GTK_OFFSCREEN_WINDOW(t->stage), shown, t->view);
                   }),
                   &taken);
  turn_until([&] { return halves.draws > 0 && !gtk_events_pending(); });

  const int before = halves.draws;
  show_window_once_drawn(GTK_WINDOW(window), area);
  EXPECT_TRUE(gtk_widget_get_visible(window));
  ASSERT_NE(taken.picture, nullptr);
  EXPECT_EQ(pixel_at(taken.picture->surface.get(), 63, 47), 0xc08040u);
  // One drawing tells the view is drawn, one more reads its corner's colour: the frame that
  // let the window show is not drawn again to tell whether it is worth a picture.
  EXPECT_EQ(halves.draws - before, 2);
  gtk_widget_destroy(window);
  gtk_widget_destroy(stage);
}

TEST_F(MainShellDisplay, TheBridgeRefusesAPageOffItsOrigins) {
  auto shell = make_shell({"kavri://elsewhere"});
  ASSERT_NE(shell, nullptr);
  shell->load_page();
  turn_until([&] {
    const char* title = webkit_web_view_get_title(shell->view());
    return title != nullptr && std::string(title).starts_with("refused");
  });
  // Posted to the page scheme, a message of that page is refused too.
  EXPECT_STREQ(webkit_web_view_get_title(shell->view()),
               "refused: the page at this address may not call the host | posted: 403 the page "
               "at this address may not call the host");
  EXPECT_TRUE(received_.empty());
}

TEST(MainViewAddresses, OnlyItsOriginsAndTheEmptyPage) {
  std::vector<std::string> origins{"kavri://app", "http://127.0.0.1:1420"};
  EXPECT_TRUE(main_view_may_show("kavri://app/index.html", origins));
  EXPECT_TRUE(main_view_may_show("http://127.0.0.1:1420/", origins));
  EXPECT_TRUE(main_view_may_show("about:blank", origins));
  EXPECT_FALSE(main_view_may_show("http://127.0.0.1:1421/", origins));
  EXPECT_FALSE(main_view_may_show("about:srcdoc", origins));
  EXPECT_FALSE(main_view_may_show("file:///etc/hostname", origins));
  EXPECT_FALSE(main_view_may_show("https://example.com/", origins));
}

TEST(MainViewAddresses, OnlyItsOriginsReadTheClipboard) {
  std::vector<std::string> origins{"kavri://app", "http://127.0.0.1:1420"};
  EXPECT_TRUE(main_view_may_read_clipboard("kavri://app/index.html", origins));
  EXPECT_TRUE(main_view_may_read_clipboard("http://127.0.0.1:1420/", origins));
  for (const char* other : {"about:blank", "http://127.0.0.1:1421/", "https://example.com/",
                            "file:///etc/hostname", "kavri://app.example.com/"}) {
    EXPECT_FALSE(main_view_may_read_clipboard(other, origins)) << other;
  }
}

}  // namespace
}  // namespace kavri::platform
