// Page load of a fixture page with 200 subresources (images, style sheets, scripts) in the
// article browser, through the site relay and the request filter with blocking on, beside the
// same page in a plain WebKit view with neither: the time from the load request to the end of the
// load (every subresource in), median of alternating runs. Goal: R = plain / ours >= 0.7.
//
// The fixture site is a small keep-alive HTTP/1.1 server on loopback, here; nothing is reused
// from a cache (no-store, and a fresh query for every run).
#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "content_blocker/builtin_filters.h"
#include "content_blocker/cosmetic_script.h"
#include "content_blocker/filter_engine.h"
#include "platform/article_browser/extension_folder.h"
#include "platform/article_browser/webkit_article_browser.h"
#include "site_proxy/site_relay.h"
#include "url/public_address.h"
#include "url/resolver.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kImages = 150;
constexpr int kStyles = 25;
constexpr int kScripts = 25;
// Both counts are per view, while Bench::run counts the loads of both views together; hence the
// factor of two wherever they meet it.
constexpr int kWarmups = 3;
constexpr int kRuns = 15;

const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The run's query is repeated on every subresource, so a new run gives new addresses to the
// images, style sheets and scripts too, not just to the page.
std::string page_body(const std::string& query) {
  std::string html = "<!doctype html><html><head><title>bench</title>";
  for (int i = 0; i < kStyles; ++i) {
    html += "<link rel=stylesheet href=\"/css/" + std::to_string(i) + ".css?" + query + "\">";
  }
  for (int i = 0; i < kScripts; ++i) {
    html += "<script src=\"/js/" + std::to_string(i) + ".js?" + query + "\"></script>";
  }
  html += "</head><body><h1>Article</h1>";
  for (int i = 0; i < kImages; ++i) {
    html += "<img src=\"/img/" + std::to_string(i) + ".png?" + query + "\" width=8 height=8>";
  }
  html += "<p>" + std::string(4000, 'w') + "</p></body></html>";
  return html;
}

// Answers requests on one connection until the peer closes it or a call fails. Bytes that arrive
// after a request's head stay in the buffer for the next turn. Request bodies are not read, so
// only requests without one fit.
void serve_connection(int fd) {
  std::string buffer;
  char chunk[4096];
  for (;;) {
    std::size_t end;
    // The buffer is searched before the socket is read: a request that came in together with the
    // last one is answered at once, where a recv first could wait for bytes that never come.
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) {
        ::close(fd);
        return;
      }
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    // For "GET /css/3.css?run7 HTTP/1.1" path_start is 4, the target is "/css/3.css?run7", the
    // path "/css/3.css" and the query "run7".
    std::size_t path_start = head.find(' ') + 1;
    std::string target = head.substr(path_start, head.find(' ', path_start) - path_start);
    std::string path = target.substr(0, target.find('?'));
    std::string query =
        target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
    std::string body;
    std::string type;
    if (path == "/page.html") {
      body = page_body(query);
      type = "text/html; charset=utf-8";
    } else if (path.ends_with(".png")) {
      body.assign(reinterpret_cast<const char*>(kPng), sizeof kPng);
      type = "image/png";
    } else if (path.ends_with(".css")) {
      body = "h1 { color: #123; }";
      type = "text/css";
    } else if (path.ends_with(".js")) {
      body = "window.__n = (window.__n || 0) + 1;";
      type = "text/javascript";
    }
    std::string reply =
        body.empty() && type.empty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n";
    reply += "Content-Type: " + (type.empty() ? std::string("text/plain") : type) + "\r\n";
    // The length is sent even for an empty 404 body: on a connection that stays open it is what
    // tells the client where this reply ends.
    reply +=
        "Cache-Control: no-store\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    reply += body;
    std::size_t sent = 0;
    while (sent < reply.size()) {
      // send may take only part of the reply, so the loop goes on from what was sent. MSG_NOSIGNAL
      // turns a peer that has hung up into an error return; without it SIGPIPE would end the whole
      // benchmark.
      ssize_t wrote = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) {
        ::close(fd);
        return;
      }
      sent += static_cast<std::size_t>(wrote);
    }
  }
}

// The port is left at zero, so the system picks a free one, and getsockname reads it back for the
// caller. Returns -1 when the address cannot be bound or listened on.
int start_site(std::uint16_t* port) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0) {
    return -1;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  std::thread([listener] {
    for (;;) {
      int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      // One thread for each connection, because serve_connection blocks on its socket and a
      // browser opens several at once. The threads are detached and end with the process.
      std::thread(serve_connection, fd).detach();
    }
  }).detach();
  return listener;
}

// The benchmark's fixture site is on loopback; everything else stays refused.
class LoopbackSitePolicy final : public kavri::url::AddressPolicy {
 public:
  bool is_blocked(const kavri::url::IpAddress& address) const override {
    if (address.to_string() == "127.0.0.1") return false;
    return kavri::url::is_blocked(address);
  }
};

// State shared by the load callbacks, which run on the GTK main loop. run is -1 while the
// configuration's page loads, then counts finished loads from 0: even runs belong to the plain
// view, odd ones to the article browser.
struct Bench {
  WebKitWebView* plain = nullptr;
  kavri::platform::WebKitArticleBrowser* article = nullptr;
  std::string origin;
  int run = 0;
  Clock::time_point started;
  std::vector<double> plain_ms;
  std::vector<double> article_ms;
  bool article_turn = false;
  bool failed = false;
};

void next_load(Bench& bench);

// Runs 0 to 5 (2 * 3 warm-ups) are timed but dropped. Runs 6 to 35 are kept, 15 for each view, and
// when run reaches 36 the main loop is told to quit.
void finished(Bench& bench, bool article) {
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - bench.started).count();
  if (bench.run >= 2 * kWarmups) (article ? bench.article_ms : bench.plain_ms).push_back(ms);
  ++bench.run;
  if (bench.run >= 2 * (kWarmups + kRuns)) {
    gtk_main_quit();
    return;
  }
  // The next load starts from an idle callback, after WebKit's load-changed signal has returned,
  // and not from inside the handler of the load that is just ending. G_SOURCE_REMOVE makes the
  // callback run once.
  g_idle_add(
      +[](gpointer data) -> gboolean {
        next_load(*static_cast<Bench*>(data));
        return G_SOURCE_REMOVE;
      },
      &bench);
}

void next_load(Bench& bench) {
  // Set before the load begins, because on_load_changed reads it to decide which list the time
  // goes to. That holds as long as only one load is under way at a time.
  bench.article_turn = bench.run % 2 == 1;
  const std::string address = bench.origin + "/page.html?run" + std::to_string(bench.run);
  bench.started = Clock::now();
  if (bench.article_turn) {
    if (!bench.article->navigate(address)) bench.failed = true;
  } else {
    webkit_web_view_load_uri(bench.plain, address.c_str());
  }
}

// Connected to both views. A negative run means the configuration's page is still loading, and its
// end must not be taken for a measured load.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* bench = static_cast<Bench*>(data);
  if (event != WEBKIT_LOAD_FINISHED || bench->run < 0) return;
  finished(*bench, bench->article_turn);
}

// With the 15 samples of a full run this is index 7, the true middle. An empty list gives 0, which
// main treats as a failed run.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  char folder_pattern[] = "/tmp/kavri-bench-article-XXXXXX";
  const char* home = ::mkdtemp(folder_pattern);
  if (home == nullptr) return 1;

  std::uint16_t port = 0;
  if (start_site(&port) < 0) {
    std::fprintf(stderr, "the fixture site cannot listen\n");
    return 1;
  }
  LoopbackSitePolicy policy;
  kavri::url::SystemResolver resolver(1);
  kavri::site_proxy::SiteRelay relay(policy, resolver);
  auto relay_address = relay.start();
  if (!relay_address) {
    std::fprintf(stderr, "%s\n", relay_address.error().message.c_str());
    return 1;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);
  // An ephemeral context keeps its website data in memory, so the plain view starts with nothing
  // left by earlier runs.
  WebKitWebContext* plain_context = webkit_web_context_new_ephemeral();
  GtkWidget* plain =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", plain_context, nullptr));
  gtk_widget_set_halign(plain, GTK_ALIGN_START);
  // The plain view takes the left 600 by 800 of the window and the article browser is created at x
  // = 600 with the same size, so both lay out and paint the same area.
  gtk_widget_set_size_request(plain, 600, 800);
  gtk_container_add(GTK_CONTAINER(overlay), plain);
  gtk_widget_show_all(window);

  kavri::platform::ArticleBrowserOptions options;
  options.overlay = [overlay] { return GTK_OVERLAY(overlay); };
  options.main_view = [] { return static_cast<WebKitWebView*>(nullptr); };
  const std::string state = std::string(home) + "/state";
  options.local_data_folder = [state] { return std::optional<std::string>(state); };
  if (auto folder = kavri::platform::article_extension_folder()) options.extension_folder = *folder;
  options.admitted_addresses = {"127.0.0.1"};
  std::size_t refused = 0;
  // Counted because a refused subresource would make the article browser's page lighter than the
  // plain one. Any refusal fails the benchmark at the end.
  options.count_refusal = [&refused] { ++refused; };
  kavri::platform::WebKitArticleBrowser article(std::move(options));

  Bench bench;
  bench.plain = WEBKIT_WEB_VIEW(plain);
  bench.article = &article;
  bench.origin = "http://127.0.0.1:" + std::to_string(port);
  bench.run = -1;
  if (auto made = article.create({600, 0, 600, 800}, false, *relay_address); !made) {
    std::fprintf(stderr, "%s\n", made.error().message.c_str());
    return 1;
  }
  auto engine =
      kavri::content_blocker::FilterEngine::build(kavri::content_blocker::kBuiltinFilters);
  kavri::command::BrowserConfiguration configuration;
  configuration.content_blocker_enabled = true;
  // The word "configure" in the query is what the start handler below looks for to recognise this
  // load.
  configuration.article_address = bench.origin + "/page.html?configure";
  configuration.cosmetic_script =
      kavri::content_blocker::cosmetic_filter_script(*engine, configuration.article_address);
  configuration.context_menu_token = std::string(32, 'a');
  // This handler must be connected before the one that starts the runs, as GObject calls handlers
  // in the order of connection. The end of the configuration's load then meets run == -1 here and
  // is ignored. The other way round, run would already be 0 and that same event would be recorded
  // as the first load.
  g_signal_connect(article.view(), "load-changed", G_CALLBACK(on_load_changed), &bench);
  g_signal_connect(plain, "load-changed", G_CALLBACK(on_load_changed), &bench);
  // The configuration's own load is not measured; the runs start once it has ended.
  g_signal_connect(
      article.view(), "load-changed",
      G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* b = static_cast<Bench*>(data);
        // The handler stays connected, but run is never -1 again once the runs have started, so it
        // acts only once.
        if (event != WEBKIT_LOAD_FINISHED || b->run != -1) return;
        const char* uri = webkit_web_view_get_uri(view);
        if (uri == nullptr || std::string_view(uri).find("configure") == std::string_view::npos) {
          return;
        }
        b->run = 0;
        next_load(*b);
      }),
      &bench);
  if (auto configured = article.configure(configuration); !configured) {
    std::fprintf(stderr, "%s\n", configured.error().message.c_str());
    return 1;
  }
  gtk_main();

  const double ours = median(bench.article_ms);
  const double reference = median(bench.plain_ms);
  std::printf("article browser (relay, filter): median %.1f ms over %zu loads\n", ours,
              bench.article_ms.size());
  std::printf("plain view: median %.1f ms over %zu loads\n", reference, bench.plain_ms.size());
  std::printf("refused requests: %zu\n", refused);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  // No time for the article browser, a navigation it turned down or a refused request means the
  // two views did not do the same work, so no goal line is printed.
  if (bench.failed || ours <= 0 || refused != 0) {
    std::fprintf(stderr, "the benchmark did not run as meant\n");
    return 1;
  }
  std::printf("goal article_load: %.2f (%.1f ms vs %.1f ms plain view)\n", reference / ours, ours,
              reference);
  return 0;
}
