// The article browser on WebKitGTK: a second WebKitWebView laid over the main window's view in
// the window's GtkOverlay, in a web context of its own whose persistent data manager keeps the
// profile (site data, caches, cookies on disk) under the local state folder, with the site relay
// as its only proxy. Its web processes load the request filter (web_extension/); no other context
// does. The page's command bridge is never registered on this view, and the context-menu script
// and its message handler live in an isolated script world of their own, out of reach of the
// page's scripts. Its pages open no window, start no download, get no permission and no native
// context menu, and never see F11.
//
// Made and used on the main thread. The operations of ArticleBrowser may be called from a task
// thread: they then run on the main thread while the caller waits; the walks and removals of the
// profile run on the blocking-job pool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/blocking_pool.h"
#include "cache/browser_storage.h"
#include "command/article_browser.h"
#include "platform/article_browser/filter_settings.h"
#include "url/url.h"

typedef struct _GtkOverlay GtkOverlay;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kavri::platform {

// The fixed 132-character user agent of the mobile layout.
inline constexpr char kMobileUserAgent[] =
    "Mozilla/5.0 (Linux; Android 15; Pixel 9) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/136.0.0.0 Mobile Safari/537.36 EdgA/136.0.0.0";

inline constexpr char kProfileFailedPrefix[] = "Не удалось открыть профиль Site mode: ";
inline constexpr char kMainViewMissing[] = "main WebKitGTK window is not available";
inline constexpr char kCacheClearCancelled[] = "WebKitGTK cache cleanup was cancelled";

struct ArticleBrowserOptions {
  // The main window's overlay and view; null once the window is gone.
  std::function<GtkOverlay*()> overlay;
  std::function<WebKitWebView*()> main_view;
  // The local state folder ($XDG_STATE_HOME); none: "unknown path".
  std::function<std::optional<std::string>()> local_data_folder;
  // The main view's folders, measured with the article browser's.
  cache::BrowserFolders main_view_folders;
  // Where the web-process extension is (extension_folder.h).
  std::string extension_folder;
  // Test builds only: loopback literals the filter treats as public.
  std::vector<std::string> admitted_addresses;
  // A request the filter refused.
  std::function<void()> count_refusal;
  // Walks and removals of the profile.
  BlockingPool* files = nullptr;
};

// What the test build reads back from WebKit and GTK.
struct ArticleBrowserReadback {
  bool open = false;
  std::string uri;
  double zoom = 0;
  bool muted = false;
  bool visible = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string user_agent;
  // Documents of the page that ended loading, committed or failed.
  std::uint64_t finished_loads = 0;
};

class WebKitArticleBrowser final : public command::ArticleBrowser {
 public:
  // Main thread.
  explicit WebKitArticleBrowser(ArticleBrowserOptions options);
  ~WebKitArticleBrowser() override;
  WebKitArticleBrowser(const WebKitArticleBrowser&) = delete;
  WebKitArticleBrowser& operator=(const WebKitArticleBrowser&) = delete;

  Status create(const command::BrowserBounds& bounds, bool mobile_mode,
                const std::string& proxy_address) override;
  bool is_open() override;
  Status configure(const command::BrowserConfiguration& configuration) override;
  Status navigate(const std::string& address) override;
  Status set_zoom(double factor) override;
  Status set_bounds(const command::BrowserBounds& bounds) override;
  Status set_visible(bool visible) override;
  Status set_muted(bool muted) override;
  Status focus() override;
  Status close() override;
  Result<command::BrowserCacheStats> cache_stats() override;
  Status clear_cache() override;
  Status clear_site_data() override;

  // Main thread.
  WebKitWebView* view() const { return view_; }
  ArticleBrowserReadback readback() const;
  Result<std::string> profile_folder() const;

  // What the view's handlers hold; public for the signal trampolines only.
  struct Handlers;

 private:
  template <typename Job>
  auto on_main(Job job) -> decltype(job());

  Status create_on_main(const command::BrowserBounds& bounds, bool mobile_mode,
                        const std::string& proxy_address);
  Status configure_on_main(const command::BrowserConfiguration& configuration);
  Status ensure_context(const std::string& profile);
  void drop_context();
  void send_filter_settings();
  void close_view();

  ArticleBrowserOptions options_;
  std::thread::id main_thread_;
  WebKitWebContext* context_ = nullptr;  // owned; lives across browsers until site data goes
  WebKitWebView* view_ = nullptr;        // weak: the overlay owns the widget
  FilterSettings filter_;
  std::uint64_t generations_ = 0;
  std::shared_ptr<const std::string> lists_of_generation_;
};

}  // namespace kavri::platform
