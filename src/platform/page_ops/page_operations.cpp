/*
 * Runs the page's granted shell commands and keeps the state they share. handle_page_operation
 * checks the name against the capability, then routes it to the event subscriptions, the opener or
 * the window operations, and the outcome goes back through the responder. Signal handlers
 * connected by install_page_operations feed the same PageOperationTarget: they offer closes to a
 * listening page, drop subscriptions when its document goes, and clear the window pointers on
 * destruction. Later window operations then fail with an error instead of touching a dead widget.
 */
#include "platform/page_operations.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "json/arguments.h"
#include "json/kinds.h"
#include "json/writer.h"
#include "platform/page_ops/capability.h"
#include "platform/page_ops/colour.h"
#include "platform/page_ops/opener_scope.h"
#include "platform/page_ops/operation_state.h"
#include "platform/shell/stage_cover.h"

namespace kavri::platform {

namespace detail {

// Drops only this object's own reference; the window's style context holds another for as long as
// it uses the provider.
PageOperationState::~PageOperationState() {
  if (window_style != nullptr) g_object_unref(window_style);
}

}  // namespace detail

PageOperationTarget::PageOperationTarget(GtkWindow* window, WebKitWebView* view,
                                         std::unique_ptr<SystemOpener> opener,
                                         PageEventEmitter emit)
    : window_(window),
      view_(view),
      opener_(std::move(opener)),
      emit_(std::move(emit)),
      state_(std::make_unique<detail::PageOperationState>()) {}

// The handlers carry a raw pointer to this target, so they must be disconnected if the window
// outlives it. If the window went first, forget_window has already cleared the list and the stored
// instances must not be touched.
PageOperationTarget::~PageOperationTarget() {
  if (window_ == nullptr) return;
  for (auto [instance, id] : state_->handlers) {
    if (g_signal_handler_is_connected(instance, id)) g_signal_handler_disconnect(instance, id);
  }
}

// A key is present only while its count is at least one, so finding it is enough.
bool PageOperationTarget::listens_to(std::string_view event) const {
  return listeners_.find(event) != listeners_.end();
}

void PageOperationTarget::add_listener(const std::string& event) { ++listeners_[event]; }

// Two listens and one unlisten leave a count of 1, and the page still listens; the second unlisten
// erases the entry. An unlisten for an unknown event does nothing, so the count never goes below
// zero.
void PageOperationTarget::remove_listener(std::string_view event) {
  auto found = listeners_.find(event);
  if (found == listeners_.end()) return;
  if (--found->second <= 0) listeners_.erase(found);
}

void PageOperationTarget::forget_listeners() { listeners_.clear(); }

void PageOperationTarget::emit(std::string_view name, std::string_view payload_json) const {
  if (emit_ && view_ != nullptr) emit_(name, payload_json);
}

// Clears the handler list without disconnecting, since the connections end with the widgets. The
// pointer state is released too, so no press stays marked as held for a window that is gone.
void PageOperationTarget::forget_window() {
  window_ = nullptr;
  view_ = nullptr;
  state_->handlers.clear();
  state_->pointer.released();
}

namespace {

using command::Answer;

constexpr std::string_view kNull = "null";

// A close of the window (the window manager's, Alt+F4, or the page's own close operation) goes to
// the page while it listens; the page then destroys the window itself, or keeps it open.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* target = static_cast<PageOperationTarget*>(data);
  // Returning FALSE lets GTK go on to its default, which destroys the window. TRUE below stops
  // that and leaves the decision to the page.
  if (!target->listens_to(kCloseRequestedEvent)) return FALSE;
  target->emit(kCloseRequestedEvent, kNull);
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  static_cast<PageOperationTarget*>(data)->forget_window();
}

// The subscriptions belong to the document that made them: a new document, or the end of the web
// process, leaves none, so a close is no longer handed to a page that cannot answer it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Waits for the commit because until then the old document is still in place, and a navigation
  // that fails earlier leaves it there with its subscriptions.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<PageOperationTarget*>(data)->forget_listeners();
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<PageOperationTarget*>(data)->forget_listeners();
}

// Takes over the reference its caller added when queueing it. That reference keeps the pointer
// valid even if the window is destroyed by another route before the idle callback runs.
gboolean destroy_later(gpointer data) {
  auto* window = static_cast<GtkWidget*>(data);
  gtk_widget_destroy(window);
  g_object_unref(window);
  return G_SOURCE_REMOVE;
}

std::string size_json(int width, int height) {
  std::string out = "{\"width\":";
  json::append_int(out, width);
  out += ",\"height\":";
  json::append_int(out, height);
  out += '}';
  return out;
}

std::string position_json(int x, int y) {
  std::string out = "{\"x\":";
  json::append_int(out, x);
  out += ",\"y\":";
  json::append_int(out, y);
  out += '}';
  return out;
}

std::string flag(bool value) { return value ? "true" : "false"; }

// GDK channels run from 0 to 1, so 255 becomes 1.0 and 128 about 0.502.
GdkRGBA to_gdk(const Rgba& colour) {
  return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                 colour.alpha / 255.0};
}

// GTK 3's style sheets know no eight-digit hex colours, so the colour is written as rgba().
std::string css_colour(const Rgba& colour) {
  std::string out = "rgba(";
  json::append_uint(out, colour.red);
  out += ',';
  json::append_uint(out, colour.green);
  out += ',';
  json::append_uint(out, colour.blue);
  out += ',';
  // CSS wants alpha as a fraction while the other channels stay 0 to 255: #11223380 becomes
  // rgba(17,34,51,a) with a = 128/255.
  json::append_double(out, colour.alpha / 255.0);
  out += ')';
  return out;
}

void set_window_background(PageOperationTarget& target, const Rgba& colour) {
  auto& state = target.state();
  // The provider is attached once and reloaded on later calls, so a new colour replaces the old
  // one instead of piling up another provider. Being added to the window's own style context, it
  // does not style the child widgets, despite the `*` selector.
  if (state.window_style == nullptr) {
    state.window_style = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(target.window())),
                                   GTK_STYLE_PROVIDER(state.window_style),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  const std::string css = "* { background-color: " + css_colour(colour) + "; }";
  gtk_css_provider_load_from_data(state.window_style, css.c_str(), -1, nullptr);
}

std::optional<GdkWindowEdge> parse_edge(std::string_view edge) {
  static constexpr std::array<std::pair<std::string_view, GdkWindowEdge>, 8> kEdges{{
      {"north", GDK_WINDOW_EDGE_NORTH},
      {"south", GDK_WINDOW_EDGE_SOUTH},
      {"east", GDK_WINDOW_EDGE_EAST},
      {"west", GDK_WINDOW_EDGE_WEST},
      {"north-east", GDK_WINDOW_EDGE_NORTH_EAST},
      {"north-west", GDK_WINDOW_EDGE_NORTH_WEST},
      {"south-east", GDK_WINDOW_EDGE_SOUTH_EAST},
      {"south-west", GDK_WINDOW_EDGE_SOUTH_WEST},
  }};
  for (auto [name, value] : kEdges) {
    if (name == edge) return value;
  }
  return std::nullopt;
}

Result<std::string> text_argument(const json::Value& args, const std::string& name,
                                  std::string_view key) {
  return json::decode_argument<json::kind::Text>(args, name, key);
}

bool valid_event_name(std::string_view event) {
  if (event.empty()) return false;
  for (char c : event) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A window not yet realized has no GdkWindow and counts as not minimized.
bool iconified(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

// Sizes and positions in physical pixels, as the page's window API reports them.
Answer geometry(PageOperation operation, GtkWindow* window) {
  // GTK 3 works in logical pixels, so each result is multiplied by the scale: an 800 by 600 window
  // at scale 2 is reported as 1600 by 1200.
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  int x = 0;
  int y = 0;
  // Starts as the inner size, so before the window is realized the outer size equals the inner one
  // and both positions come from gtk_window_get_position.
  GdkRectangle frame{0, 0, width, height};
  if (gdk != nullptr) {
    gdk_window_get_origin(gdk, &x, &y);
    gdk_window_get_frame_extents(gdk, &frame);
  } else {
    gtk_window_get_position(window, &x, &y);
    frame.x = x;
    frame.y = y;
  }
  switch (operation) {
    case PageOperation::inner_size:
      return size_json(width * scale, height * scale);
    case PageOperation::outer_size:
      return size_json(frame.width * scale, frame.height * scale);
    case PageOperation::inner_position:
      return position_json(x * scale, y * scale);
    case PageOperation::outer_position:
      return position_json(frame.x * scale, frame.y * scale);
    default:
      return std::string("null");
  }
}

// Asks for a close without forcing it. A realized window takes the delete-event route, where
// on_delete makes the choice; the rest repeats that choice by hand, because gtk_window_close does
// nothing on an unrealized window.
void request_close(PageOperationTarget& target) {
  GtkWidget* window = GTK_WIDGET(target.window());
  if (gtk_widget_get_realized(window)) {
    // Through delete-event, as a close by the window manager would go.
    gtk_window_close(target.window());
    return;
  }
  if (target.listens_to(kCloseRequestedEvent)) {
    target.emit(kCloseRequestedEvent, kNull);
  } else {
    // The added reference belongs to destroy_later, which releases it. Running from the idle loop
    // lets the page's request be answered before the window goes.
    g_idle_add(destroy_later, g_object_ref(window));
  }
}

// The operations on the window and its view; answered at once.
Answer window_operation(PageOperation operation, const std::string& name, const json::Value& args,
                        PageOperationTarget& target) {
  // Checked before any case, as forget_window clears the window and the view together and the
  // cases below use both without testing them.
  GtkWindow* window = target.window();
  if (window == nullptr) return make_error("the main window no longer exists");
  switch (operation) {
    case PageOperation::minimize:
      gtk_window_iconify(window);
      break;
    case PageOperation::maximize:
      gtk_window_maximize(window);
      break;
    case PageOperation::unmaximize:
      gtk_window_unmaximize(window);
      break;
    case PageOperation::toggle_maximize:
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      break;
    case PageOperation::is_maximized:
      return flag(gtk_window_is_maximized(window));
    case PageOperation::is_minimized:
      return flag(iconified(window));
    case PageOperation::is_visible:
      return flag(gtk_widget_get_visible(GTK_WIDGET(window)));
    case PageOperation::is_focused:
      return flag(gtk_window_is_active(window));
    case PageOperation::show:
      show_window_once_drawn(window, GTK_WIDGET(target.view()));
      break;
    case PageOperation::set_focus:
      present_window_once_shown(window);
      break;
    case PageOperation::close:
      request_close(target);
      break;
    case PageOperation::destroy:
      // Later, so the view is not destroyed inside the handler of its own message.
      g_idle_add(destroy_later, g_object_ref(window));
      break;
    case PageOperation::set_background_color:
    case PageOperation::set_webview_background_color: {
      KAVRI_TRY_ASSIGN(auto text, text_argument(args, name, "color"));
      auto colour = parse_hex_colour(text);
      // Reports a malformed colour as an invalid `color` argument of the command, with the
      // parser's own text as the reason.
      if (!colour) return make_error(json::invalid_args("color", name, colour.error().message));
      if (operation == PageOperation::set_background_color) {
        set_window_background(target, *colour);
      } else {
        const GdkRGBA rgba = to_gdk(*colour);
        webkit_web_view_set_background_color(target.view(), &rgba);
      }
      break;
    }
    case PageOperation::start_dragging: {
      auto& pointer = target.state().pointer;
      // Only arms the move, and only while a press is held; the pointer tracking shares this
      // state. Without a press the request changes nothing and is still answered with null.
      if (pointer.held) pointer.move_armed = true;
      break;
    }
    case PageOperation::start_resize_dragging: {
      KAVRI_TRY_ASSIGN(auto text, text_argument(args, name, "edge"));
      auto edge = parse_edge(text);
      if (!edge) {
        return make_error(json::invalid_args("edge", name, "unknown window edge `" + text + "`"));
      }
      detail::begin_resize(window, *edge, target.state().pointer);
      break;
    }
    case PageOperation::inner_size:
    case PageOperation::outer_size:
    case PageOperation::inner_position:
    case PageOperation::outer_position:
      return geometry(operation, window);
    case PageOperation::scale_factor: {
      std::string out;
      json::append_int(out, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
      return out;
    }
    default:
      return make_error(page_operation_refusal(name));
  }
  // Operations that only act end here and answer null; the queries have returned their value from
  // inside the switch.
  return std::string(kNull);
}

Answer event_operation(PageOperation operation, const std::string& name, const json::Value& args,
                       PageOperationTarget& target) {
  KAVRI_TRY_ASSIGN(auto event, text_argument(args, name, "event"));
  // Applies to unlisten as well, so a malformed name is reported as an error instead of being
  // ignored as an unknown subscription.
  if (!valid_event_name(event)) {
    return make_error(json::invalid_args(
        "event", name,
        "an event name holds only letters, digits and the characters `-`, `/`, `:` and `_`"));
  }
  if (operation == PageOperation::listen) {
    target.add_listener(event);
  } else {
    target.remove_listener(event);
  }
  return std::string(kNull);
}

}  // namespace

void install_page_operations(PageOperationTarget& target) {
  auto& state = target.state();
  // A second call would connect each handler twice and add the script again, so one close would
  // reach the page as two events.
  if (state.installed || target.window() == nullptr) return;
  state.installed = true;
  GtkWindow* window = target.window();
  // Each id is stored with its instance, since signal ids are only meaningful together with the
  // object they were connected on. The target's address is the callback data, so the target must
  // not move; its copy operations are deleted.
  state.handlers.emplace_back(
      window, g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), &target));
  state.handlers.emplace_back(window,
                              g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &target));
  if (WebKitWebView* view = target.view()) {
    state.handlers.emplace_back(
        view, g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &target));
    state.handlers.emplace_back(view,
                                g_signal_connect(view, "web-process-terminated",
                                                 G_CALLBACK(on_web_process_terminated), &target));
    // These handlers join the same list, so the target's destructor disconnects them along with
    // the others.
    for (auto id : detail::connect_pointer_tracking(GTK_WIDGET(view), window, state.pointer)) {
      state.handlers.emplace_back(view, id);
    }
    const std::string source(link_click_script());
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    // The content manager keeps its own reference to the script, so the one from creation is
    // released here.
    webkit_user_script_unref(script);
  }
}

// Each path answers the responder once: directly for refusals, events and window operations, or
// through the opener's callback. The opener operations do not look at the window, so they do not
// need it to exist.
void handle_page_operation(const std::string& name, const json::Value& args,
                           command::Responder responder, PageOperationTarget& target) {
  auto operation = granted_page_operation(name);
  if (!operation) {
    responder.answer(make_error(page_operation_refusal(name)));
    return;
  }
  switch (*operation) {
    case PageOperation::listen:
    case PageOperation::unlisten:
      responder.answer(event_operation(*operation, name, args, target));
      return;
    case PageOperation::open_url:
    case PageOperation::reveal_item_in_dir: {
      const bool open = *operation == PageOperation::open_url;
      auto text = text_argument(args, name, open ? "url" : "path");
      if (!text) {
        responder.answer(std::move(text).error());
        return;
      }
      // The opener is handed the checked value and not the raw argument; a refused address or path
      // is answered here and never reaches it.
      auto checked = open ? checked_opener_address(*text) : checked_reveal_path(*text);
      if (!checked) {
        responder.answer(std::move(checked).error());
        return;
      }
      // The opener answers from its callback; the responder goes with it.
      auto shared = std::make_shared<command::Responder>(std::move(responder));
      // SystemOpener::Done is a std::function, which needs a copyable callable, so the responder
      // is held by a shared pointer. That also keeps it alive until an opener that finishes later
      // calls back. The local `responder` has been moved from by now and must not be used again.
      auto done = [shared](Status status) {
        if (status) {
          shared->answer(std::string(kNull));
        } else {
          shared->answer(std::move(status).error());
        }
      };
      if (open) {
        target.opener().open_address(*checked, std::move(done));
      } else {
        target.opener().reveal(*checked, std::move(done));
      }
      return;
    }
    // Everything else granted goes to the window operations, which refuse any operation they have
    // no case for.
    default:
      responder.answer(window_operation(*operation, name, args, target));
      return;
  }
}

}  // namespace kavri::platform
