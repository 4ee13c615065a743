/*
 * Carries out the commands that open, configure, steer and close the article browser, and those
 * that report or clear its cached data. Each one checks its arguments, takes the browser pointer
 * from CommandServices, calls the browser and turns the outcome into JSON text or an error. The
 * first failing step ends the command, so the order of the checks decides which error the caller
 * sees. Configuration and navigation need a browser that is already open, and both restart the
 * shared count of blocked requests.
 */
#include "app/article_browser_commands.h"

#include <cmath>

#include "base/ascii.h"
#include "content_blocker/cosmetic_script.h"
#include "json/writer.h"
#include "url/resolver.h"
#include "url/url.h"

namespace kavri::app {
namespace {

// Answers are JSON text, so a command with nothing to report returns the literal null, not an
// empty string.
std::string null_answer() { return "null"; }

Result<std::string> status_answer(Status status) {
  if (!status) return std::move(status).error();
  return null_answer();
}

// The pointer is borrowed from the services. Only its presence is tested here, not whether the
// browser is open; open_browser_of adds that test.
Result<command::ArticleBrowser*> browser_of(CommandServices& services) {
  if (services.article_browser == nullptr) return make_error(std::string(kBrowserMissing));
  return services.article_browser;
}

// The address rule of configuration and navigation: an absolute http or https address whose
// host resolves to public addresses only.
Result<url::Url> checked_article_address(CommandServices& services, const std::string& text) {
  // The scheme is tested before the host is resolved, so an ftp address is refused without a
  // lookup.
  KAVRI_TRY_ASSIGN(url::Url address, url::Url::parse(text));
  if (address.scheme() != "http" && address.scheme() != "https") {
    return make_error(std::string(kOnlyHttpSiteMode));
  }
  KAVRI_TRY(url::resolve_public_host_and_wait(address, services.network.resolver,
                                              services.network.policy));
  return address;
}

// Configuration and navigation count the refusals of the page they load, and only once the
// browser is known to be there.
Result<command::ArticleBrowser*> open_browser_of(CommandServices& services) {
  KAVRI_TRY_ASSIGN(command::ArticleBrowser * browser, browser_of(services));
  if (!browser->is_open()) return make_error(std::string(kBrowserMissing));
  services.content_blocker.reset_blocked_requests();
  return browser;
}

}  // namespace

// The finiteness tests matter for infinity, which would pass every lower limit below. A 1 by 1
// area at 0, 0 is the smallest accepted; a width of 0.5 is refused.
bool bounds_are_valid(const command::BrowserBounds& bounds) {
  return std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(bounds.width) &&
         std::isfinite(bounds.height) && bounds.x >= 0 && bounds.y >= 0 && bounds.width >= 1 &&
         bounds.height >= 1;
}

// Both ends are included: 0.5 and 3 pass, 3.01 does not.
bool zoom_is_valid(double factor) { return std::isfinite(factor) && factor >= 0.5 && factor <= 3; }

// Exactly 32 hexadecimal digits are required, so an empty token, one of 31 digits or one with
// dashes is refused.
bool token_is_valid(std::string_view token) {
  if (token.size() != 32) return false;
  for (char c : token) {
    if (!is_ascii_hex_digit(c)) return false;
  }
  return true;
}

Result<std::string> create_article_webview(CommandServices& services,
                                           const command::BrowserBounds& bounds, bool mobile_mode) {
  if (!bounds_are_valid(bounds)) return make_error(std::string(kBoundsInvalid));
  // The bounds are checked first so that a bad request does not start the relay. The relay must be
  // running before the browser is created, because its address is handed over as the browser's
  // proxy.
  KAVRI_TRY_ASSIGN(std::string relay, services.site_relay.start());
  auto proxy = url::Url::parse(relay);
  if (!proxy.ok()) return make_error(std::string(kRelayAddressPrefix) + proxy.error().message);
  if (services.article_browser == nullptr) return make_error(std::string(kMainWindowMissing));
  return status_answer(services.article_browser->create(bounds, mobile_mode, proxy->href()));
}

Result<std::string> configure_article_content_blocker(CommandServices& services,
                                                      ConfigureArguments arguments) {
  KAVRI_TRY_ASSIGN(url::Url article, checked_article_address(services, arguments.article_url));
  // The dark mode script is optional and the limit applies only when one is given. Sizes are in
  // bytes, and a script exactly at the limit passes.
  if (arguments.dark_mode_script && arguments.dark_mode_script->size() > kMaxDarkModeScriptBytes) {
    return make_error(std::string(kDarkScriptTooLarge));
  }
  if (arguments.context_menu_script.size() > kMaxContextMenuScriptBytes) {
    return make_error(std::string(kMenuScriptTooLarge));
  }
  if (!token_is_valid(arguments.context_menu_token)) return make_error(std::string(kTokenInvalid));
  // This comes after the argument checks because it resets the blocked request count; a refused
  // argument leaves the count of the current page alone.
  KAVRI_TRY_ASSIGN(command::ArticleBrowser * browser, open_browser_of(services));
  // The engine is fetched whether or not blocking is enabled, so an error here ends the command in
  // both cases.
  KAVRI_TRY_ASSIGN(content_blocker::EngineSource engine, services.content_blocker.engine_source());

  command::BrowserConfiguration configuration;
  configuration.content_blocker_enabled = arguments.enabled;
  // Moving the text out is fine here, since the parsed article address is a separate value and is
  // still used below. The browser gets the address as the caller wrote it, while the cosmetic
  // script is built for the normalised href.
  configuration.article_address = std::move(arguments.article_url);
  // With blocking off, the cosmetic script and the filter lists keep their default values in the
  // configuration.
  if (arguments.enabled) {
    configuration.cosmetic_script =
        content_blocker::cosmetic_filter_script(*engine.engine, article.href());
    configuration.filter_lists = std::move(engine.downloaded_lists);
  }
  configuration.dark_mode_enabled = arguments.dark_mode_enabled;
  configuration.dark_mode_script = std::move(arguments.dark_mode_script);
  configuration.context_menu_script = std::move(arguments.context_menu_script);
  configuration.context_menu_token = std::move(arguments.context_menu_token);
  configuration.muted = arguments.muted;
  return status_answer(browser->configure(configuration));
}

Result<std::string> navigate_article_webview(CommandServices& services,
                                             const std::string& article_url) {
  // Only the verdict is used: the parsed address is dropped and the browser receives the original
  // text.
  KAVRI_TRY(checked_article_address(services, article_url));
  KAVRI_TRY_ASSIGN(command::ArticleBrowser * browser, open_browser_of(services));
  return status_answer(browser->navigate(article_url));
}

Result<std::string> validate_article_webview_url(CommandServices& services,
                                                 const std::string& article_url) {
  KAVRI_TRY_ASSIGN(url::Url address, url::Url::parse(article_url));
  KAVRI_TRY(url::resolve_public_host_and_wait(address, services.network.resolver,
                                              services.network.policy));
  std::string out;
  json::append_string(out, address.href());
  return out;
}

Result<std::string> set_article_webview_zoom(CommandServices& services, double factor) {
  // Tested before the browser is looked up, so a bad factor gives kZoomInvalid even when there is
  // no browser.
  if (!zoom_is_valid(factor)) return make_error(std::string(kZoomInvalid));
  KAVRI_TRY_ASSIGN(command::ArticleBrowser * browser, browser_of(services));
  return status_answer(browser->set_zoom(factor));
}

Result<std::string> set_article_webview_bounds(CommandServices& services,
                                               const command::BrowserBounds& bounds) {
  if (!bounds_are_valid(bounds)) return make_error(std::string(kBoundsInvalid));
  KAVRI_TRY_ASSIGN(command::ArticleBrowser * browser, browser_of(services));
  return status_answer(browser->set_bounds(bounds));
}

Result<std::string> set_article_webview_visible(CommandServices& services, bool visible) {
  KAVRI_TRY_ASSIGN(command::ArticleBrowser * browser, browser_of(services));
  return status_answer(browser->set_visible(visible));
}

Result<std::string> set_article_webview_muted(CommandServices& services, bool muted) {
  KAVRI_TRY_ASSIGN(command::ArticleBrowser * browser, browser_of(services));
  return status_answer(browser->set_muted(muted));
}

Result<std::string> focus_article_webview(CommandServices& services) {
  KAVRI_TRY_ASSIGN(command::ArticleBrowser * browser, browser_of(services));
  return status_answer(browser->focus());
}

// A missing browser counts as already closed, so this succeeds where the other browser commands
// report an error.
Result<std::string> close_article_webview(CommandServices& services) {
  if (services.article_browser == nullptr) return null_answer();
  return status_answer(services.article_browser->close());
}

// The object can be joined by hand because fixed key names and plain numbers need no JSON
// escaping. With http_bytes at 10 the text starts {"browserHttpBytes":10.
std::string browser_cache_stats_to_json(const command::BrowserCacheStats& stats) {
  std::string out = "{\"browserHttpBytes\":" + std::to_string(stats.http_bytes);
  out += ",\"browserCodeBytes\":" + std::to_string(stats.code_bytes);
  out += ",\"browserGpuBytes\":" + std::to_string(stats.gpu_bytes);
  out += ",\"browserServiceBytes\":" + std::to_string(stats.service_bytes);
  out += ",\"browserTemporaryBytes\":" + std::to_string(stats.temporary_bytes);
  out += ",\"browserSiteDataBytes\":" + std::to_string(stats.site_data_bytes);
  out += ",\"browserProfileBytes\":" + std::to_string(stats.profile_bytes);
  out += '}';
  return out;
}

Result<std::string> get_cache_stats(CommandServices& services) {
  // The cache commands report a missing browser as kMainWindowMissing, as creation does, where
  // browser_of would give kBrowserMissing. They do not ask whether the browser is open.
  if (services.article_browser == nullptr) return make_error(std::string(kMainWindowMissing));
  KAVRI_TRY_ASSIGN(command::BrowserCacheStats stats, services.article_browser->cache_stats());
  return browser_cache_stats_to_json(stats);
}

Result<std::string> clear_embedded_browser_cache(CommandServices& services) {
  if (services.article_browser == nullptr) return make_error(std::string(kMainWindowMissing));
  return status_answer(services.article_browser->clear_cache());
}

Result<std::string> clear_embedded_browser_site_data(CommandServices& services) {
  if (services.article_browser == nullptr) return make_error(std::string(kMainWindowMissing));
  return status_answer(services.article_browser->clear_site_data());
}

}  // namespace kavri::app
