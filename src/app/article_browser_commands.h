// The article browser's commands: the checks of their arguments, in the order their failures are
// answered, and the call of the view (CommandServices::article_browser) that follows. Each
// answers compact JSON text or one error text.
#pragma once

#include <optional>
#include <string>

#include "app/command_services.h"
#include "base/result.h"
#include "command/article_browser.h"

namespace kavri::app {

// These texts are what the caller gets back as the error, so rewording one changes what the page
// receives.
inline constexpr std::string_view kBoundsInvalid = "Article webview bounds are invalid";
inline constexpr std::string_view kZoomInvalid = "Article webview zoom factor is invalid";
inline constexpr std::string_view kBrowserMissing = "Article webview is not available";
inline constexpr std::string_view kMainWindowMissing = "Main window is not available";
inline constexpr std::string_view kOnlyHttpSiteMode = "Site mode only supports HTTP and HTTPS";
inline constexpr std::string_view kDarkScriptTooLarge = "Dark mode script is too large";
inline constexpr std::string_view kMenuScriptTooLarge = "Context menu script is too large";
inline constexpr std::string_view kTokenInvalid = "Context menu token is invalid";
// A prefix, not a whole message: it ends in a colon and a space, ready for the detail that follows
// it.
inline constexpr std::string_view kRelayAddressPrefix =
    "Некорректный адрес защищённого транспорта: ";

// Both limits count bytes, not letters: in UTF-8 a Cyrillic letter takes two. This one is a
// decimal million, a little under 1 MiB (1048576).
inline constexpr std::size_t kMaxDarkModeScriptBytes = 1000000;
// 192 times 1024, about a fifth of the limit for the dark mode script.
inline constexpr std::size_t kMaxContextMenuScriptBytes = 196608;

bool bounds_are_valid(const command::BrowserBounds& bounds);
bool zoom_is_valid(double factor);
bool token_is_valid(std::string_view token);

// One field per key of the command, filled by its handler in the order declared here. They travel
// as one value, so the handler can move the scripts, which may be large, instead of copying them.
struct ConfigureArguments {
  bool enabled = false;
  std::string article_url;
  bool dark_mode_enabled = false;
  // Holding no value is distinct from holding an empty script.
  std::optional<std::string> dark_mode_script;
  std::string context_menu_script;
  std::string context_menu_token;
  bool muted = false;
};

// The calls below take the whole of the services because the view is reached through them. That
// pointer may be null, as in tests that need no browser.
Result<std::string> create_article_webview(CommandServices& services,
                                           const command::BrowserBounds& bounds, bool mobile_mode);
Result<std::string> configure_article_content_blocker(CommandServices& services,
                                                      ConfigureArguments arguments);
Result<std::string> navigate_article_webview(CommandServices& services,
                                             const std::string& article_url);
Result<std::string> validate_article_webview_url(CommandServices& services,
                                                 const std::string& article_url);
Result<std::string> set_article_webview_zoom(CommandServices& services, double factor);
Result<std::string> set_article_webview_bounds(CommandServices& services,
                                               const command::BrowserBounds& bounds);
Result<std::string> set_article_webview_visible(CommandServices& services, bool visible);
Result<std::string> set_article_webview_muted(CommandServices& services, bool muted);
Result<std::string> focus_article_webview(CommandServices& services);
Result<std::string> close_article_webview(CommandServices& services);
Result<std::string> get_cache_stats(CommandServices& services);
Result<std::string> clear_embedded_browser_cache(CommandServices& services);
Result<std::string> clear_embedded_browser_site_data(CommandServices& services);

std::string browser_cache_stats_to_json(const command::BrowserCacheStats& stats);

}  // namespace kavri::app
