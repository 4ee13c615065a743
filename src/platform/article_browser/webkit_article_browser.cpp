#include "platform/article_browser/webkit_article_browser.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <filesystem>
#include <future>
#include <system_error>

#include "content_blocker/article_page_messages.h"
#include "content_blocker/article_requests.h"
#include "json/writer.h"
#include "platform/main_thread.h"
#include "platform/page_events.h"

namespace kavri::platform {

namespace {

constexpr char kMissing[] = "Article webview is not available";
constexpr char kMainWindowMissing[] = "Main window is not available";
constexpr char kUnknownPath[] = "unknown path";
constexpr char kViewCreationPrefix[] = "Не удалось открыть встроенную страницу: ";
// The context-menu script's own world and channel: the page's scripts see neither.
constexpr char kMenuWorld[] = "kavri-article-menu";
constexpr char kMenuChannel[] = "kavriArticle";
// The menu script posts as a page script of the platform it was written for would; in its world
// that call is the channel above.
constexpr char kMenuChannelShim[] =
    "(() => { const post = (m) => window.webkit.messageHandlers.kavriArticle.postMessage(m);"
    " window.chrome = window.chrome || {}; window.chrome.webview = { postMessage: post }; })();";

constexpr char kHandlersKey[] = "kavri-article-handlers";

constexpr char kUrlChangedEvent[] = "kavri://article-url-changed";
constexpr char kExternalUrlEvent[] = "kavri://article-external-url";
constexpr char kZoomRequestEvent[] = "kavri://article-zoom-request";

std::string json_text(std::string_view text) {
  std::string out;
  json::append_string(out, text);
  return out;
}

// Schemes a navigation of the page or of one of its frames may use; the web process keeps the
// page itself on the article's host (web_extension/).
bool navigation_scheme_passes(std::string_view uri) {
  for (std::string_view scheme : {"http:", "https:", "about:", "data:", "blob:"}) {
    if (uri.size() >= scheme.size() &&
        g_ascii_strncasecmp(uri.data(), scheme.data(), scheme.size()) == 0) {
      return true;
    }
  }
  return false;
}

bool is_web_address(const char* uri) {
  return uri != nullptr && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://"));
}

GVariant* filter_settings_variant(const FilterSettings& settings) {
  GVariantBuilder admitted;
  g_variant_builder_init(&admitted, G_VARIANT_TYPE("as"));
  for (const std::string& address : settings.admitted) {
    g_variant_builder_add(&admitted, "s", address.c_str());
  }
  return g_variant_new(kFilterSettingsType, settings.blocking ? TRUE : FALSE,
                       static_cast<guint64>(settings.generation), settings.lists.c_str(),
                       settings.article.c_str(), &admitted);
}

template <typename T>
T wait_for_blocking_job(BlockingPool* pool, std::function<T()> job) {
  if (pool == nullptr) return job();
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  pool->post([promise, job = std::move(job)] { promise->set_value(job()); });
  return future.get();
}

// Waits, on a task thread, for an asynchronous clearing of a data manager on the main thread.
Status clear_website_data(std::function<WebKitWebsiteDataManager*()> manager_of,
                          WebKitWebsiteDataTypes types, const char* missing) {
  auto promise = std::make_shared<std::promise<Status>>();
  auto future = promise->get_future();
  post_to_main([promise, manager_of, types, missing] {
    WebKitWebsiteDataManager* manager = manager_of();
    if (manager == nullptr) {
      promise->set_value(make_error(missing));
      return;
    }
    auto* holder = new std::shared_ptr<std::promise<Status>>(promise);
    webkit_website_data_manager_clear(
        manager, types, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<std::promise<Status>>> held(
              static_cast<std::shared_ptr<std::promise<Status>>*>(data));
          GError* error = nullptr;
          if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                       &error)) {
            (*held)->set_value(Status{});
          } else {
            (*held)->set_value(make_error(error != nullptr ? error->message : "unknown error"));
            if (error != nullptr) g_error_free(error);
          }
        },
        holder);
  });
  try {
    return future.get();
  } catch (const std::future_error&) {
    return make_error(kCacheClearCancelled);
  }
}

}  // namespace

// What the view's signal handlers hold. Owned by the view's content manager, which outlives the
// view and every signal it raises.
struct WebKitArticleBrowser::Handlers {
  const ArticleBrowserOptions* options = nullptr;
  content_blocker::AdmittedAddressPolicy policy{{}};
  std::optional<url::Url> article;
  std::string token;
  // A document is on its way and not committed yet: the view's address is then the one asked
  // for or redirected to, not the page shown, and is not told.
  bool document_pending = false;
  std::uint64_t finished_loads = 0;

  void emit(std::string_view name, std::string_view payload) const {
    if (WebKitWebView* main = options->main_view()) emit_page_event(main, name, payload);
  }

  content_blocker::ArticleRequestRules navigation_rules() const {
    content_blocker::ArticleRequestRules rules;
    rules.article = article;
    rules.policy = &policy;
    return rules;
  }

  // The page's own document is going to ADDRESS: another host is told to the reader as an
  // external link, once the navigation has been stopped.
  void report_left_site(std::string_view address) const {
    content_blocker::RequestDecision verdict =
        content_blocker::navigation_verdict(address, navigation_rules());
    if (verdict.verdict != content_blocker::RequestVerdict::kLeaveSite) return;
    emit(kExternalUrlEvent,
         content_blocker::article_external_url_json(verdict.external_url, false, "link"));
  }

  // The page shown, when it is a web page.
  void report_shown(WebKitWebView* view) const {
    const char* uri = webkit_web_view_get_uri(view);
    if (is_web_address(uri)) emit(kUrlChangedEvent, json_text(uri));
  }

  // A link meant for another window: told to the reader when it is an address KAVRI may open.
  void report_new_window(const char* uri) const {
    if (uri == nullptr) return;
    auto target = url::Url::parse(uri);
    if (!target.ok() || !url::check_fetch_url(*target, policy).ok()) return;
    bool same_site = article && content_blocker::hosts_match(*article, *target);
    emit(kExternalUrlEvent,
         content_blocker::article_external_url_json(target->href(), same_site, "link"));
  }
};

namespace {

using Handlers = WebKitArticleBrowser::Handlers;

// The page's own document stays on the article's host. The web process stops it at its first
// request, before anything is sent (web_extension/), as only there the page's document is told
// from a frame's; a response of the page's document from elsewhere that still arrives (a web
// process that had not learnt the rules) is stopped here and handed to the reader the same way.
gboolean decide_main_response(WebKitResponsePolicyDecision* decision, const Handlers& handlers) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
  const char* uri =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  if (!is_web_address(uri)) return FALSE;
  if (content_blocker::navigation_verdict(uri, handlers.navigation_rules()).verdict ==
      content_blocker::RequestVerdict::kProceed) {
    return FALSE;
  }
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  handlers.report_left_site(uri);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const Handlers& handlers = *static_cast<Handlers*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    return decide_main_response(WEBKIT_RESPONSE_POLICY_DECISION(decision), handlers);
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // No window ever opens; the reader decides where the link goes.
    webkit_policy_decision_ignore(decision);
    handlers.report_new_window(uri);
    return TRUE;
  }
  // Another scheme (mail, files, FTP) or a web address that may not be reached goes nowhere,
  // and nothing is told.
  if (uri != nullptr && navigation_scheme_passes(uri)) {
    auto target = url::Url::parse(uri);
    const bool web = g_str_has_prefix(uri, "http:") || g_str_has_prefix(uri, "https:");
    if (target.ok() && (!web || url::check_fetch_url(*target, handlers.policy).ok())) return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open() comes here only.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  const Handlers& handlers = *static_cast<Handlers*>(data);
  handlers.report_new_window(
      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  return nullptr;
}

// The reader's toolbar follows the page shown: a document's address is told when it commits; the
// view's address changing while no document is pending is a navigation within the page (a
// fragment, the history API).
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& handlers = *static_cast<Handlers*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
    case WEBKIT_LOAD_REDIRECTED:
      handlers.document_pending = true;
      break;
    case WEBKIT_LOAD_COMMITTED:
      handlers.document_pending = false;
      // The one document of another scheme that reaches a commit is an empty one the page moved
      // itself to (no request tells it from a frame's): the view goes back to the page it showed.
      if (handlers.article && !is_web_address(webkit_web_view_get_uri(view))) {
        if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
        break;
      }
      handlers.report_shown(view);
      break;
    case WEBKIT_LOAD_FINISHED:
      handlers.document_pending = false;
      ++handlers.finished_loads;
      break;
  }
}

void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  const Handlers& handlers = *static_cast<Handlers*>(data);
  if (!handlers.document_pending) handlers.report_shown(view);
}

// A document that did not load leaves the page shown in place, unless it failed on the article's
// own site, where WebKit's error page tells what went wrong at that address. Stopped documents
// (another host, another scheme, a refused address) fail as cancelled and show nothing anyway.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* failing_uri, GError*,
                        gpointer data) {
  auto& handlers = *static_cast<Handlers*>(data);
  handlers.document_pending = false;
  if (failing_uri == nullptr) return TRUE;
  return content_blocker::navigation_verdict(failing_uri, handlers.navigation_rules()).verdict ==
                 content_blocker::RequestVerdict::kProceed
             ? FALSE
             : TRUE;
}

// The page's own menu replaces WebKit's.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  return TRUE;
}

// F11 is the window's, never the page's nor WebKit's.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
  return event->keyval == GDK_KEY_F11 ? TRUE : FALSE;
}

gboolean on_extension_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  const Handlers& handlers = *static_cast<Handlers*>(data);
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, kRefusedMessage) == 0) {
    if (handlers.options->count_refusal) handlers.options->count_refusal();
    return TRUE;
  }
  if (g_strcmp0(name, kLeaveSiteMessage) == 0) {
    // The web process runs the page: its word is checked again against the article's host.
    GVariant* address = webkit_user_message_get_parameters(message);
    if (address != nullptr && g_variant_is_of_type(address, G_VARIANT_TYPE_STRING)) {
      handlers.report_left_site(g_variant_get_string(address, nullptr));
    }
    return TRUE;
  }
  return FALSE;
}

void on_menu_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const Handlers& handlers = *static_cast<Handlers*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (value == nullptr || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  std::string message = text != nullptr ? text : "";
  g_free(text);
  auto action = content_blocker::read_article_page_message(message, handlers.token);
  if (!action) return;
  if (action->kind == content_blocker::PageMessageAction::Kind::kSearch) {
    handlers.emit(kExternalUrlEvent,
                  content_blocker::article_external_url_json(action->value, false, "search"));
  } else {
    handlers.emit(kZoomRequestEvent, json_text(action->value));
  }
}

// A page of the article browser writes no file and reaches no device: downloads stop at once and
// every permission (location, notifications, camera, microphone, ...) is refused.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void on_stopped_request(WebKitURISchemeRequest* request, gpointer) {
  GError* error = g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED,
                                      "the request may not go on in the article browser");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_initialize_extensions(WebKitWebContext* context, gpointer data) {
  const FilterSettings& settings = *static_cast<const FilterSettings*>(data);
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 filter_settings_variant(settings));
}

void place(GtkWidget* view, const command::BrowserBounds& bounds) {
  gtk_widget_set_margin_start(view, static_cast<int>(std::lround(bounds.x)));
  gtk_widget_set_margin_top(view, static_cast<int>(std::lround(bounds.y)));
  gtk_widget_set_size_request(view, static_cast<int>(std::lround(bounds.width)),
                              static_cast<int>(std::lround(bounds.height)));
}

// WebKit opens connections ahead of requests: to the host of a navigation of the page as soon as
// it may start (before the web process has seen its first request, so a link to another host
// would reach that host), and for a page's preconnect and DNS-prefetch hints (no request filter
// sees those, and a name lookup would leave past the relay). The browser opens none.
void switch_off_early_connections(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* name = webkit_feature_get_identifier(feature);
    for (const char* early : {"LinkPreconnect", "LinkPreconnectEarlyHints", "LinkDNSPrefetch"}) {
      if (g_strcmp0(name, early) == 0)
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

WebKitUserScript* document_script(const std::string& source) {
  return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
}

WebKitUserScript* menu_world_script(const char* source) {
  return webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kMenuWorld,
                                          nullptr, nullptr);
}

Handlers* handlers_of(WebKitWebView* view) {
  return static_cast<Handlers*>(
      g_object_get_data(G_OBJECT(webkit_web_view_get_user_content_manager(view)), kHandlersKey));
}

void add_script(WebKitUserContentManager* content, WebKitUserScript* script) {
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

WebKitArticleBrowser::WebKitArticleBrowser(ArticleBrowserOptions options)
    : options_(std::move(options)), main_thread_(std::this_thread::get_id()) {
  filter_.admitted = options_.admitted_addresses;
}

WebKitArticleBrowser::~WebKitArticleBrowser() {
  close_view();
  drop_context();
}

template <typename Job>
auto WebKitArticleBrowser::on_main(Job job) -> decltype(job()) {
  if (std::this_thread::get_id() == main_thread_) return job();
  return run_on_main_and_wait(std::move(job));
}

Result<std::string> WebKitArticleBrowser::profile_folder() const {
  std::optional<std::string> local =
      options_.local_data_folder ? options_.local_data_folder() : std::nullopt;
  if (!local) return make_error(kUnknownPath);
  return (std::filesystem::path(*local) / "kavri-article-browser" / "profile").string();
}

Status WebKitArticleBrowser::ensure_context(const std::string& profile) {
  if (context_ != nullptr) return {};
  const std::string data = profile + "/data";
  const std::string cache = profile + "/cache";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  if (manager == nullptr) return make_error("the article browser's data manager cannot be made");
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager),
      (profile + "/cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  if (context_ == nullptr) return make_error("the article browser's web context cannot be made");
  webkit_web_context_set_web_extensions_directory(context_, options_.extension_folder.c_str());
  g_signal_connect(context_, "initialize-web-extensions", G_CALLBACK(on_initialize_extensions),
                   &filter_);
  g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), nullptr);
  webkit_web_context_register_uri_scheme(context_, kStoppedRequestScheme, on_stopped_request,
                                         nullptr, nullptr);
  return {};
}

void WebKitArticleBrowser::drop_context() {
  if (context_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(context_, &filter_);
  g_object_unref(context_);
  context_ = nullptr;
}

void WebKitArticleBrowser::send_filter_settings() {
  if (context_ == nullptr) return;
  webkit_web_context_send_message_to_all_extensions(
      context_, webkit_user_message_new(kConfigureMessage, filter_settings_variant(filter_)));
}

void WebKitArticleBrowser::close_view() {
  if (view_ == nullptr) return;
  GtkWidget* view = GTK_WIDGET(view_);
  g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  view_ = nullptr;
  gtk_widget_destroy(view);
}

Status WebKitArticleBrowser::create(const command::BrowserBounds& bounds, bool mobile_mode,
                                    const std::string& proxy_address) {
  return on_main([&] { return create_on_main(bounds, mobile_mode, proxy_address); });
}

Status WebKitArticleBrowser::create_on_main(const command::BrowserBounds& bounds, bool mobile_mode,
                                            const std::string& proxy_address) {
  close_view();
  GtkOverlay* overlay = options_.overlay ? options_.overlay() : nullptr;
  if (overlay == nullptr) return make_error(kMainWindowMissing);
  KAVRI_TRY_ASSIGN(std::string profile, profile_folder());
  // Without its request filter the browser would reach whatever its pages ask for: no filter,
  // no browser.
  const std::filesystem::path filter =
      std::filesystem::path(options_.extension_folder) / kExtensionFile;
  if (options_.extension_folder.empty() || !std::filesystem::is_regular_file(filter)) {
    return make_error(kViewCreationPrefix + ("the request filter is missing: " + filter.string()));
  }
  std::error_code error;
  std::filesystem::create_directories(profile, error);
  if (error) return make_error(kProfileFailedPrefix + error.message());
  if (auto made = ensure_context(profile); !made) {
    return make_error(kViewCreationPrefix + made.error().message);
  }

  // Every connection of this browser goes to the relay, which resolves and checks the names.
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context_);
  WebKitNetworkProxySettings* proxy =
      webkit_network_proxy_settings_new(proxy_address.c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                         proxy);
  webkit_network_proxy_settings_free(proxy);

  // A new browser filters as an unconfigured one until it is configured.
  filter_.blocking = false;
  filter_.article.clear();
  send_filter_settings();

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  switch_off_early_connections(settings);
  if (mobile_mode) webkit_settings_set_user_agent(settings, kMobileUserAgent);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                              content, "settings", settings, nullptr));
  g_object_unref(settings);
  if (view == nullptr) {
    g_object_unref(content);
    return make_error(std::string(kViewCreationPrefix) + "the view cannot be made");
  }
  auto* handlers = new Handlers();
  handlers->options = &options_;
  handlers->policy = content_blocker::AdmittedAddressPolicy(options_.admitted_addresses);
  g_object_set_data_full(G_OBJECT(content), kHandlersKey, handlers,
                         [](gpointer data) { delete static_cast<Handlers*>(data); });
  g_object_unref(content);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), handlers);
  g_signal_connect(view, "create", G_CALLBACK(on_create), handlers);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), handlers);
  g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri_changed), handlers);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), handlers);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_extension_message), handlers);

  gtk_widget_set_halign(view, GTK_ALIGN_START);
  gtk_widget_set_valign(view, GTK_ALIGN_START);
  place(view, bounds);
  gtk_overlay_add_overlay(overlay, view);
  gtk_widget_show(view);

  view_ = WEBKIT_WEB_VIEW(view);
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  webkit_web_view_load_uri(view_, "about:blank");
  return {};
}

bool WebKitArticleBrowser::is_open() {
  return on_main([this] { return view_ != nullptr; });
}

Status WebKitArticleBrowser::configure(const command::BrowserConfiguration& configuration) {
  return on_main([&] { return configure_on_main(configuration); });
}

Status WebKitArticleBrowser::configure_on_main(const command::BrowserConfiguration& configuration) {
  if (view_ == nullptr) return make_error(kMissing);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  Handlers* handlers = handlers_of(view_);
  if (handlers == nullptr) return make_error(kMissing);

  webkit_web_view_set_is_muted(view_, configuration.muted ? TRUE : FALSE);
  GdkRGBA background{1, 1, 1, 1};
  if (configuration.dark_mode_enabled) background = {15 / 255.0, 20 / 255.0, 22 / 255.0, 1};
  webkit_web_view_set_background_color(view_, &background);

  // The web process learns the rules before the article's first request.
  if (configuration.content_blocker_enabled &&
      (generations_ == 0 || configuration.filter_lists != lists_of_generation_)) {
    ++generations_;
    lists_of_generation_ = configuration.filter_lists;
  }
  filter_.blocking = configuration.content_blocker_enabled;
  filter_.generation = generations_;
  filter_.lists = configuration.filter_lists != nullptr ? *configuration.filter_lists : "";
  filter_.article = configuration.article_address;
  send_filter_settings();

  auto article = url::Url::parse(configuration.article_address);
  handlers->article =
      article.ok() ? std::optional<url::Url>(std::move(article).value()) : std::nullopt;
  handlers->token = configuration.context_menu_token;

  if (configuration.content_blocker_enabled && configuration.cosmetic_script) {
    add_script(content, document_script(*configuration.cosmetic_script));
  }
  if (configuration.dark_mode_enabled && configuration.dark_mode_script) {
    add_script(content, document_script(*configuration.dark_mode_script));
  }
  add_script(content, menu_world_script(kMenuChannelShim));
  add_script(content, menu_world_script(configuration.context_menu_script.c_str()));
  std::string signal = std::string("script-message-received::") + kMenuChannel;
  if (g_signal_handler_find(content, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                            reinterpret_cast<gpointer>(on_menu_message), nullptr) == 0) {
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_menu_message), handlers);
    if (!webkit_user_content_manager_register_script_message_handler_in_world(content, kMenuChannel,
                                                                              kMenuWorld)) {
      return make_error("the context menu's message channel cannot be registered");
    }
  }
  handlers->document_pending = true;
  webkit_web_view_load_uri(view_, configuration.article_address.c_str());
  return {};
}

Status WebKitArticleBrowser::navigate(const std::string& address) {
  return on_main([&]() -> Status {
    if (view_ == nullptr) return make_error(kMissing);
    if (Handlers* handlers = handlers_of(view_)) handlers->document_pending = true;
    webkit_web_view_load_uri(view_, address.c_str());
    return {};
  });
}

Status WebKitArticleBrowser::set_zoom(double factor) {
  return on_main([&]() -> Status {
    if (view_ == nullptr) return make_error(kMissing);
    webkit_web_view_set_zoom_level(view_, factor);
    return {};
  });
}

Status WebKitArticleBrowser::set_bounds(const command::BrowserBounds& bounds) {
  return on_main([&]() -> Status {
    if (view_ == nullptr) return make_error(kMissing);
    place(GTK_WIDGET(view_), bounds);
    return {};
  });
}

Status WebKitArticleBrowser::set_visible(bool visible) {
  return on_main([&]() -> Status {
    if (view_ == nullptr) return make_error(kMissing);
    if (visible) {
      gtk_widget_show(GTK_WIDGET(view_));
    } else {
      gtk_widget_hide(GTK_WIDGET(view_));
    }
    return {};
  });
}

Status WebKitArticleBrowser::set_muted(bool muted) {
  return on_main([&]() -> Status {
    if (view_ == nullptr) return make_error(kMissing);
    webkit_web_view_set_is_muted(view_, muted ? TRUE : FALSE);
    return {};
  });
}

Status WebKitArticleBrowser::focus() {
  return on_main([&]() -> Status {
    if (view_ == nullptr) return make_error(kMissing);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
  });
}

Status WebKitArticleBrowser::close() {
  return on_main([&]() -> Status {
    close_view();
    return {};
  });
}

ArticleBrowserReadback WebKitArticleBrowser::readback() const {
  ArticleBrowserReadback state;
  if (view_ == nullptr) return state;
  GtkWidget* widget = GTK_WIDGET(view_);
  state.open = true;
  const char* uri = webkit_web_view_get_uri(view_);
  state.uri = uri != nullptr ? uri : "";
  state.zoom = webkit_web_view_get_zoom_level(view_);
  state.muted = webkit_web_view_get_is_muted(view_);
  state.visible = gtk_widget_get_visible(widget);
  state.x = gtk_widget_get_margin_start(widget);
  state.y = gtk_widget_get_margin_top(widget);
  gtk_widget_get_size_request(widget, &state.width, &state.height);
  const char* agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(view_));
  state.user_agent = agent != nullptr ? agent : "";
  if (const Handlers* handlers = handlers_of(view_))
    state.finished_loads = handlers->finished_loads;
  return state;
}

Result<command::BrowserCacheStats> WebKitArticleBrowser::cache_stats() {
  KAVRI_TRY_ASSIGN(std::string profile, profile_folder());
  const cache::BrowserFolders main = options_.main_view_folders;
  cache::StorageStats stats = wait_for_blocking_job<cache::StorageStats>(
      options_.files, [profile, main] { return cache::measure_browser_storage(profile, main); });
  return command::BrowserCacheStats{
      stats.http_bytes,      stats.code_bytes,      stats.gpu_bytes,    stats.service_bytes,
      stats.temporary_bytes, stats.site_data_bytes, stats.profile_bytes};
}

Status WebKitArticleBrowser::clear_cache() {
  KAVRI_TRY_ASSIGN(std::string profile, profile_folder());
  KAVRI_TRY(wait_for_blocking_job<Status>(options_.files, [profile] {
    return cache::remove_paths_with_retry(
        cache::temporary_cache_paths(cache::article_browser_folders(profile)));
  }));
  // The main view's HTTP cache is WebKit's to clear, while its page keeps running.
  const ArticleBrowserOptions* options = &options_;
  return clear_website_data(
      [options]() -> WebKitWebsiteDataManager* {
        WebKitWebView* main = options->main_view ? options->main_view() : nullptr;
        return main != nullptr ? webkit_web_view_get_website_data_manager(main) : nullptr;
      },
      WEBKIT_WEBSITE_DATA_DISK_CACHE, kMainViewMissing);
}

Status WebKitArticleBrowser::clear_site_data() {
  KAVRI_TRY_ASSIGN(std::string profile, profile_folder());
  // The profile's network process forgets what it holds in memory, and without a browser the
  // context goes, so that the next browser starts on the empty profile.
  bool had_context = on_main([this] { return context_ != nullptr; });
  if (had_context) {
    (void)clear_website_data(
        [this]() -> WebKitWebsiteDataManager* {
          return context_ != nullptr ? webkit_web_context_get_website_data_manager(context_)
                                     : nullptr;
        },
        WEBKIT_WEBSITE_DATA_ALL, kMissing);
    on_main([this] {
      if (view_ == nullptr) drop_context();
    });
  }
  return wait_for_blocking_job<Status>(
      options_.files, [profile] { return cache::remove_path_with_retry(profile); });
}

}  // namespace kavri::platform
