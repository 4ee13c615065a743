#include "platform/shell/main_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/shell/bridge_message.h"
#include "platform/shell/posted_message.h"
#include "platform/shell/stage_cover.h"

namespace kavri::platform {
namespace {

struct Walls {
  std::vector<std::string> origins;
};

void free_walls(gpointer data, GClosure*) { delete static_cast<Walls*>(data); }

// What a page loaded before could still read is gone with it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) (*static_cast<std::shared_ptr<AnswerHandover>*>(data))->clear();
}

void free_answers(gpointer data, GClosure*) {
  delete static_cast<std::shared_ptr<AnswerHandover>*>(data);
}

// The page scheme's handler, which also serves each part of a handed-over answer once under
// kAnswerPath, in reads that fit one socket message (kInlineReadBytes); READING_ORIGIN, when not
// empty, is the one other origin let read them. Posted messages are taken before it
// (MainShell::posted_messages); any other request but a read is refused.
SchemeHandler with_handed_over_answers(SchemeHandler page, std::shared_ptr<AnswerHandover> answers,
                                       std::string reading_origin) {
  return [page = std::move(page), answers = std::move(answers),
          reading_origin = std::move(reading_origin)](const SchemeRequest& request) {
    if (auto refused = refuse_unserved_request(request)) return std::move(*refused);
    if (!request.path.starts_with(kAnswerPath)) return page(request);
    std::optional<AnswerPart> part = answers->take(request.path);
    if (!part) return SchemeReply{404, {{"Content-Type", "text/plain"}}, {}};
    const bool deflate = request.query == kDeflatedAnswerQuery;
    SchemeReply reply = readable_reply(
        200, deflate ? std::string(kDeflatedAnswerType) : "application/json; charset=utf-8", {},
        reading_origin);
    reply.headers.emplace_back(kAnswerPartHeader, part->header());
    if (!reading_origin.empty()) {
      reply.headers.emplace_back("Access-Control-Expose-Headers", kAnswerPartHeader);
    }
    if (deflate && part->deflated != nullptr) {
      reply.owned_body = *part->deflated;
      reply.owner = std::move(part->deflated);
    } else {
      reply.owned_body = part->bytes;
      reply.owner = std::move(part->text);
      reply.deflate = deflate;
    }
    reply.inline_reads = true;
    return reply;
  };
}

// Navigation (top level and subframes) stays on the page's origins; new windows never open.
// A file dropped on the view is a navigation to its file: address and is refused here too.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const Walls& walls = *static_cast<Walls*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const char* uri = webkit_uri_request_get_uri(request);
      if (uri != nullptr && main_view_may_show(uri, walls.origins)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

// The page's edit menu pastes with the asynchronous clipboard; WebKit asks before it lets a page
// read what another application copied, and a request nobody answers is refused. Only the
// page's own origins are granted, and this view's only: the article browser never asks here.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer data) {
  if (!WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return FALSE;
  const Walls& walls = *static_cast<Walls*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (uri != nullptr && main_view_may_read_clipboard(uri, walls.origins)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// window.open() asks here; no window is ever made.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  return TRUE;
}

WebKitWebView* automation_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "_kavri");
  webkit_application_info_set_version(info, 3, 0, 4);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), view);
}

}  // namespace

bool main_view_may_read_clipboard(const std::string& address,
                                  const std::vector<std::string>& origins) {
  for (const std::string& origin : origins) {
    if (address_on_origin(address, origin)) return true;
  }
  return false;
}

bool main_view_may_show(const std::string& address, const std::vector<std::string>& origins) {
  // The page's own origins are the ones that may also read the clipboard.
  return address == "about:blank" || main_view_may_read_clipboard(address, origins);
}

Result<std::unique_ptr<MainShell>> MainShell::create(const MainWindowOptions& window_options,
                                                     const MainPageOptions& page) {
  std::unique_ptr<MainShell> shell(new MainShell());
  shell->origins_ = page.origins;
  shell->start_address_ = page.start_address;

  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", page.data_folder.c_str(),
                                      "base-cache-directory", page.cache_folder.c_str(), nullptr);
  shell->context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  if (shell->context_ == nullptr) return make_error("the web context cannot be created");
  WebKitWebContext* context = shell->context_;

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, page.page_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page.page_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, page.media_scheme.c_str());
  register_scheme(context, page.media_scheme.c_str(), page.media);
  // The development server's page, the second of the page's origins, reads handed-over answers
  // from its own origin; no other origin may.
  register_scheme(
      context, page.page_scheme.c_str(),
      with_handed_over_answers(page.page, shell->answers_, other_reading_origin(page.origins)),
      shell->posted_messages_);

  shell->content_ = webkit_user_content_manager_new();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, page.developer_extras);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  if (page.automation) webkit_web_context_set_automation_allowed(context, TRUE);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                              shell->content_, "settings", settings, "is-controlled-by-automation",
                              page.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  if (page.automation) {
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
  }
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy),
                        new Walls{page.origins}, free_walls, G_CONNECT_DEFAULT);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect_data(view, "permission-request", G_CALLBACK(on_permission_request),
                        new Walls{page.origins}, free_walls, G_CONNECT_DEFAULT);
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed),
                        new std::shared_ptr<AnswerHandover>(shell->answers_), free_answers,
                        G_CONNECT_DEFAULT);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), window_options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), window_options.width, window_options.height);
  GdkGeometry hints{};
  hints.min_width = window_options.min_width;
  hints.min_height = window_options.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (window_options.centred) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(GTK_WINDOW(window), window_options.decorated);
  if (window_options.icon_rgba.size() == 32u * 32u * 4u) {
    GBytes* pixels = g_bytes_new(window_options.icon_rgba.data(), window_options.icon_rgba.size());
    GdkPixbuf* icon =
        gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
    g_bytes_unref(pixels);
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);
  }

  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show(overlay);
  // WebKit does not render a view whose window is hidden, yet the page shows the window only
  // after its first frame. So the view starts on an offscreen stage, which counts as shown,
  // and moves into the window when the window is first shown.
  GtkWidget* stage = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(stage), view);
  gtk_widget_show(view);
  shell->stage_ = stage;
  // Moved when the window is realized on its way to being shown, before it maps: the stage's
  // picture is then on the window from its first frame. "show" maps the window before its own
  // handlers run, so it only catches a window realized earlier.
  g_signal_connect_data(window, "realize", G_CALLBACK(+[](GtkWidget* shown, MainShell* self) {
                          if (gtk_widget_get_visible(shown)) self->leave_stage();
                        }),
                        shell.get(), nullptr, G_CONNECT_AFTER);
  g_signal_connect_swapped(window, "show",
                           G_CALLBACK(+[](MainShell* self) { self->leave_stage(); }), shell.get());
  g_signal_connect_swapped(window, "destroy",
                           G_CALLBACK(+[](MainShell* self) { self->drop_stage(); }), shell.get());

  shell->window_ = GTK_WINDOW(window);
  shell->overlay_ = GTK_OVERLAY(overlay);
  shell->view_ = WEBKIT_WEB_VIEW(view);
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&shell->window_));
  g_object_add_weak_pointer(G_OBJECT(overlay), reinterpret_cast<gpointer*>(&shell->overlay_));
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&shell->view_));
  return shell;
}

void MainShell::leave_stage() {
  if (stage_ == nullptr || view_ == nullptr || overlay_ == nullptr) return;
  GtkWidget* view = GTK_WIDGET(view_);
  // The page's last frame on the stage, taken before the view leaves it.
  std::unique_ptr<StagePicture> picture =
      stage_picture(GTK_OFFSCREEN_WINDOW(stage_), GTK_WIDGET(window_), view);
  g_object_ref(view);
  gtk_container_remove(GTK_CONTAINER(stage_), view);
  gtk_container_add(GTK_CONTAINER(overlay_), view);
  g_object_unref(view);
  cover_until_drawn(std::move(picture), GTK_WIDGET(window_), overlay_, view);
  drop_stage();
}

void MainShell::drop_stage() {
  if (stage_ == nullptr) return;
  GtkWidget* stage = stage_;
  stage_ = nullptr;
  gtk_widget_destroy(stage);
}

MainShell::~MainShell() {
  drop_stage();
  if (window_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
  if (overlay_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(overlay_), reinterpret_cast<gpointer*>(&overlay_));
  }
  if (view_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
  if (content_ != nullptr) g_object_unref(content_);
  if (context_ != nullptr) g_object_unref(context_);
}

void MainShell::load_page() {
  if (view_ == nullptr) return;
  if (stage_ != nullptr && window_ != nullptr) {
    // The page lays out at the size the window will have (its restored size, if any).
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    gtk_window_set_default_size(GTK_WINDOW(stage_), width, height);
    gtk_widget_show(stage_);
  }
  webkit_web_view_load_uri(view_, start_address_.c_str());
}

}  // namespace kavri::platform
