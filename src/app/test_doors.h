// Doors into the running application for the end-to-end checks, compiled only into the test
// build's program (its entry is test_main.cpp): commands that echo an argument back, send an
// event to the page, store an image in the media store, lift the main window's minimum size, read
// the article browser's state back from WebKit and run a script in its page's own world;
// the command-line switch of a failing setup hook; an opener that only reports to the page what
// it was asked to open (the event "kavri://test-opener" with the action and target), so that no
// browser is started; file and folder choosers that answer what a check told them beforehand
// (the command kavri_test_answer_file_dialogs), since no native chooser can be driven through
// WebDriver. WebDriver automation is always allowed in these builds: WebKitWebDriver
// passes the program no switch of its own.
//
// --kavri-test-public-server=127.0.0.1:PORT admits that loopback server (address and port) as
// a public site for feeds, pages, images, the site relay and the article browser's request
// filter, so that the checks can serve them. The switch may be given again for further servers,
// each a site of its own (another host when its address differs: 127.0.0.2 beside 127.0.0.1). The
// content blocker's lists are asked of no other address either, and no name is looked up for them.
//
// The test build looks up no name at all: every lookup fails at once as an unknown name would
// (the checks serve their sites on address literals), since the system's resolver would ask a
// name server off the machine.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/run_hooks.h"
#include "app/test_public_server.h"
#include "database_storage/folder_dialog.h"

namespace kavri::app {

// Each chooser call takes the next answer the check gave: a path, or null for a cancelled dialog.
// With none left it answers as a cancelled dialog would. Called from the command tasks' threads.
// The database folder chooser takes its answers from the same queue as the backup one.
class ScriptedFileDialogs final : public portability::FileDialogs, public storage::FolderDialog {
 public:
  void push(std::optional<std::string> answer);
  std::optional<std::string> open_file(const std::string& title, const std::string& filter_name,
                                       const std::string& extension) override;
  std::optional<std::string> save_file(const std::string& title, const std::string& filter_name,
                                       const std::string& extension,
                                       const std::string& suggested_name) override;
  std::optional<std::string> choose_folder(const std::string& title) override;

 private:
  std::optional<std::string> next();

  std::mutex mutex_;
  std::deque<std::optional<std::string>> answers_;
};

class TestDoors final : public RunHooks {
 public:
  // Reads --kavri-test-fail-setup (the setup hook fails) and each
  // --kavri-test-public-server=ADDRESS (a malformed ADDRESS fails the setup hook with its reason).
  TestDoors(int argc, char** argv);

  void adjust_page(platform::MainPageOptions& page) override;
  std::unique_ptr<platform::SystemOpener> make_opener(WebKitWebView* view) override;
  Status before_setup() override;
  bool handle_command(Invocation& invocation, RunningApplication& app) override;
  portability::FileDialogs* file_dialogs() override { return &dialogs_; }
  storage::FolderDialog* folder_dialog() override { return &dialogs_; }
  const url::AddressPolicy& address_policy() override;
  std::unique_ptr<url::Resolver> make_resolver() override;
  // The lists are asked only of the fixture server: a name is never looked up.
  content_blocker::FilterListClientFactory filter_list_clients() override;
  // The article browser's request filter admits the fixture server's address too.
  void adjust_article_browser(platform::ArticleBrowserOptions& browser) override;

 private:
  bool fail_setup_ = false;
  ScriptedFileDialogs dialogs_;
  std::optional<std::string> bad_public_server_;
  std::vector<url::SocketAddress> public_endpoints_;
  std::optional<PublicServersPolicy> public_servers_;
};

}  // namespace kavri::app
