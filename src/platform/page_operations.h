// The shell's page operations: the "plugin:" commands through which the page asks for its window
// (state, controls, moving and resizing the frameless window, background colour), its web view's
// background colour, event subscriptions, and the opener of links and folders. Only what the
// page's one capability grants is run; every other name is refused. Also the close request: while
// the page listens to "kavri://close-requested", a close of the main window by the window manager
// is handed to the page instead of closing the window. And the link-click script, which sends
// external links clicked in the page to the system's handler.
//
// Built on GTK 3 and WebKitGTK; the opener on GIO (default handlers) and the desktop's
// org.freedesktop.FileManager1 service over D-Bus.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "command/invocation.h"
#include "json/value.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace kavri::platform {

// Hands addresses and files to the system. Called on the main thread; DONE is called once, on the
// main thread, possibly before the call returns.
class SystemOpener {
 public:
  using Done = std::function<void(Status)>;
  virtual ~SystemOpener() = default;
  // Opens a checked address (http, https, mailto, tel) with the system's default handler.
  virtual void open_address(const std::string& address, Done done) = 0;
  // Shows an existing file (absolute path) selected in the file manager.
  virtual void reveal(const std::string& path, Done done) = 0;
};

// The system's handlers; the file manager's service, or else the file's folder opened.
std::unique_ptr<SystemOpener> make_system_opener();

// Sends a host event to the page: the name and the payload's JSON text.
using PageEventEmitter = std::function<void(std::string_view name, std::string_view payload_json)>;

inline constexpr std::string_view kCloseRequestedEvent = "kavri://close-requested";

namespace detail {
struct PageOperationState;
}

// The main window and its view as the page operations see them, the events the page listens
// to, and the handlers installed on them. Lives as long as the application; the window may be
// destroyed first (the operations then fail).
class PageOperationTarget {
 public:
  PageOperationTarget(GtkWindow* window, WebKitWebView* view, std::unique_ptr<SystemOpener> opener,
                      PageEventEmitter emit);
  PageOperationTarget(const PageOperationTarget&) = delete;
  PageOperationTarget& operator=(const PageOperationTarget&) = delete;
  ~PageOperationTarget();

  // Null once the window has been destroyed.
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  bool listens_to(std::string_view event) const;
  void add_listener(const std::string& event);
  void remove_listener(std::string_view event);

  SystemOpener& opener() { return *opener_; }
  void emit(std::string_view name, std::string_view payload_json) const;
  // What the operations keep between calls: the pointer presses, the window's colour, the
  // connected handlers.
  detail::PageOperationState& state() { return *state_; }
  // The window is being destroyed: its handlers go with it and the operations fail from now on.
  void forget_window();

 private:
  GtkWindow* window_;
  WebKitWebView* view_;
  std::unique_ptr<SystemOpener> opener_;
  PageEventEmitter emit_;
  // Event name and how many subscriptions the page holds on it.
  std::map<std::string, int, std::less<>> listeners_;
  std::unique_ptr<detail::PageOperationState> state_;
};

// Connects the close request (delete-event of the window), the pointer tracking that moving and
// resizing the frameless window start from, and the link-click script at document start of the
// view's top frame. Called once on the main thread, after the window-state hooks were connected
// (so that a close handed to the page is still seen by them) and before the page is loaded.
void install_page_operations(PageOperationTarget& target);

// Runs the page operation NAME with ARGS (the parsed arguments object) and answers RESPONDER, at
// once or, for the opener, when the system has taken the request. A name the capability does not
// grant is answered "Command NAME not allowed by ACL". Main thread only.
void handle_page_operation(const std::string& name, const json::Value& args,
                           command::Responder responder, PageOperationTarget& target);

// The text of the link-click script.
std::string_view link_click_script();

}  // namespace kavri::platform
