// The main window and its page: a hidden, frameless GtkWindow holding a GtkOverlay whose first
// child is the main WebKitWebView, in a web context with a persistent data folder, the page
// scheme and the media scheme. The view may go only to the page's origins: every other navigation,
// every new window and the native context menu are refused here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/shell/answer_handover.h"
#include "platform/shell/scheme_handler.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkOverlay GtkOverlay;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kavri::platform {

struct MainWindowOptions {
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centred = true;
  bool decorated = false;
  std::vector<std::uint8_t> icon_rgba;  // 32 x 32 RGBA; empty for none
};

struct MainPageOptions {
  std::string page_scheme;           // served by `page`
  std::vector<std::string> origins;  // scheme://host[:port] the view may show
  std::string start_address;
  std::string data_folder;  // localStorage and the rest of the page's site data
  std::string cache_folder;
  SchemeHandler page;
  std::string media_scheme;  // served by `media`
  SchemeHandler media;
  // Only in builds with the test doors: a WebDriver session drives this view.
  bool automation = false;
  bool developer_extras = false;
};

class MainShell {
 public:
  // Main thread, after gtk_init. Nothing is shown and nothing is loaded yet.
  static Result<std::unique_ptr<MainShell>> create(const MainWindowOptions& window,
                                                   const MainPageOptions& page);
  ~MainShell();
  MainShell(const MainShell&) = delete;
  MainShell& operator=(const MainShell&) = delete;

  // Null once the window is destroyed.
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  GtkOverlay* overlay() const { return overlay_; }
  WebKitWebContext* context() const { return context_; }
  WebKitUserContentManager* content() const { return content_; }
  const std::vector<std::string>& origins() const { return origins_; }
  // Large answers waiting for the page, served under kAnswerPath of the page scheme and
  // forgotten when the view loads a page anew; for the bridge (BridgeOptions::answers).
  const std::shared_ptr<AnswerHandover>& answers() const { return answers_; }
  // Takes the messages the page posts to the page scheme (posted_message.h); empty until the
  // bridge sets it (BridgeOptions::posted_messages).
  const std::shared_ptr<SchemeRequestTaker>& posted_messages() const { return posted_messages_; }

  // Starts loading the page (after the setup hook, so that its window hooks come first).
  void load_page();

 private:
  MainShell() = default;
  void leave_stage();
  void drop_stage();

  GtkWidget* stage_ = nullptr;  // owned until the window is first shown

  GtkWindow* window_ = nullptr;
  GtkOverlay* overlay_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;          // owned
  WebKitUserContentManager* content_ = nullptr;  // owned
  std::vector<std::string> origins_;
  std::string start_address_;
  std::shared_ptr<AnswerHandover> answers_ = std::make_shared<AnswerHandover>();
  std::shared_ptr<SchemeRequestTaker> posted_messages_ = std::make_shared<SchemeRequestTaker>();
};

// Whether the main view may show ADDRESS: one of ORIGINS, or the empty page.
bool main_view_may_show(const std::string& address, const std::vector<std::string>& origins);

// Whether the page at ADDRESS may read what another application copied: only the page itself,
// on one of ORIGINS (its edit menu's paste), never the empty page or anything else.
bool main_view_may_read_clipboard(const std::string& address,
                                  const std::vector<std::string>& origins);

}  // namespace kavri::platform
