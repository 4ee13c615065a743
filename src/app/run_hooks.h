// What a build of its own adds to the application, handed to run() by that build's entry: the
// test build's doors (test_doors.h), the shell benchmark's (bench/shell). The release entry hands
// none, and run() then starts exactly as if every hook did nothing. Each hook is called on the
// main thread, at the one point of start-up its comment names.
#pragma once

#include <functional>
#include <memory>

#include "app/command_services.h"
#include "base/result.h"
#include "content_blocker/curl_list_client.h"
#include "database_storage/folder_dialog.h"
#include "media/image_store.h"
#include "platform/article_browser/webkit_article_browser.h"
#include "platform/page_operations.h"
#include "platform/shell/main_shell.h"
#include "portability/file_dialogs.h"
#include "url/public_address.h"
#include "url/resolver.h"

namespace kavri::app {

// The parts of the running application a hook's commands may reach.
struct RunningApplication {
  WebKitWebView* view = nullptr;  // the main view; null once the window is gone
  TaskRunner& tasks;
  media::ImageStore& images;
  std::function<void()> quit;  // ends the main loop with 0
  platform::WebKitArticleBrowser* article_browser = nullptr;
};

class RunHooks {
 public:
  virtual ~RunHooks() = default;
  // The main page before the shell is made: automation, developer extras, a page of its own.
  virtual void adjust_page(platform::MainPageOptions&) {}
  // The opener of addresses and files; null: the system's.
  virtual std::unique_ptr<platform::SystemOpener> make_opener(WebKitWebView*) { return nullptr; }
  // The file and folder choosers of the backup and OPML commands; null: the system's. The hooks
  // own what they hand out, for as long as the application runs.
  virtual portability::FileDialogs* file_dialogs() { return nullptr; }
  // The folder chooser of the database placement command; null: the system's. Owned as above.
  virtual storage::FolderDialog* folder_dialog() { return nullptr; }
  // Runs first in the setup hook; a failure ends start-up as the setup hook's own would.
  virtual Status before_setup() { return {}; }
  // The article browser before it is made: the addresses its request filter admits.
  virtual void adjust_article_browser(platform::ArticleBrowserOptions&) {}
  // Just before the page is loaded.
  virtual void before_load(WebKitUserContentManager*) {}
  // Answers a command of the hook's own (true), or leaves it to the dispatcher (false).
  virtual bool handle_command(Invocation&, RunningApplication&) { return false; }
  // The outgoing-address rules of the feed engine, the image proxy and the site relay, asked for
  // once while the services are made; the answer must live until the process ends.
  virtual const url::AddressPolicy& address_policy() { return url::public_address_policy(); }
  // The name lookups of feeds, pages, images and the article browser's address checks, asked for
  // once while the services are made; null: the system's resolver.
  virtual std::unique_ptr<url::Resolver> make_resolver() { return nullptr; }
  // The content blocker's filter-list downloads, asked for once while the services are made.
  virtual content_blocker::FilterListClientFactory filter_list_clients() {
    return content_blocker::make_curl_list_client;
  }
};

}  // namespace kavri::app
