// The article browser as its commands see it: the second web view, over the main window's right
// pane, that shows an article's live page in Site mode. The platform layer implements it with a
// WebKitGTK view; every operation runs on the main thread (a task command posts its call there
// and waits for it), and tests fake it. The checks of the arguments (the rectangle, the zoom
// factor, the address rule) belong to the command handlers; an operation is only asked with
// arguments that passed them. validate_article_webview_url touches no view and is not here: it
// needs only the outgoing-connection rules the handlers already hold.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace kavri::command {

// Logical pixels, relative to the main window's client area.
struct BrowserBounds {
  double x = 0;
  double y = 0;
  double width = 1;
  double height = 1;
};

// What configure_article_content_blocker installs on a created browser before it loads the
// article: the request filter (on or off), the page scripts, the colour scheme and the mute state.
struct BrowserConfiguration {
  bool content_blocker_enabled = false;
  std::string article_address;  // checked; loaded as the page sent it
  // With blocking on: the hiding script built for the article, and the downloaded lists of the
  // engine the configuration took (null: the built-in set alone), from which the browser's web
  // process builds its own engine.
  std::optional<std::string> cosmetic_script;
  std::shared_ptr<const std::string> filter_lists;
  bool dark_mode_enabled = false;
  std::optional<std::string> dark_mode_script;
  std::string context_menu_script;
  std::string context_menu_token;  // the page messages that carry another token are ignored
  bool muted = false;
};

// The bytes of the browsers' stored data, by kind (get_cache_stats).
struct BrowserCacheStats {
  std::uint64_t http_bytes = 0;
  std::uint64_t code_bytes = 0;
  std::uint64_t gpu_bytes = 0;
  std::uint64_t service_bytes = 0;
  std::uint64_t temporary_bytes = 0;  // the four above together
  std::uint64_t site_data_bytes = 0;  // the article browser's only
  std::uint64_t profile_bytes = 0;
};

class ArticleBrowser {
 public:
  virtual ~ArticleBrowser() = default;

  // Closes any browser there is and creates a new one, through the relay at PROXY_ADDRESS, over
  // BOUNDS, with the phone-sized user agent when MOBILE_MODE; nothing is installed or loaded.
  virtual Status create(const BrowserBounds& bounds, bool mobile_mode,
                        const std::string& proxy_address) = 0;
  // Whether a browser exists now (configuration and navigation ask before they reset the count
  // of refused requests).
  virtual bool is_open() = 0;
  // Installs the configuration on the created browser and loads its article.
  virtual Status configure(const BrowserConfiguration& configuration) = 0;
  // Loads ADDRESS (checked and normalised) into the configured browser.
  virtual Status navigate(const std::string& address) = 0;

  // The view operations fail with the one text of a missing browser; close does not.
  virtual Status set_zoom(double factor) = 0;
  virtual Status set_bounds(const BrowserBounds& bounds) = 0;
  virtual Status set_visible(bool visible) = 0;
  virtual Status set_muted(bool muted) = 0;
  virtual Status focus() = 0;
  virtual Status close() = 0;

  // The stored data of the browsers, measured and cleared.
  virtual Result<BrowserCacheStats> cache_stats() = 0;
  virtual Status clear_cache() = 0;
  virtual Status clear_site_data() = 0;
};

}  // namespace kavri::command
