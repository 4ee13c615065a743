// Doors into the running application for the end-to-end checks, compiled only into the test
// build's program (its entry is test_main.cpp): commands that echo an argument back, send an
// event to the page, store an image in the media store, lift the main window's minimum size, read
// the article browser's state back from WebKit and run a script in its page's own world;
// the command-line switch of a failing setup hook; an opener that only reports to the page what
// it was asked to open (the event "kavri://test-opener" with the action and target), so that no
// browser is started. WebDriver automation is always allowed in these builds: WebKitWebDriver
// passes the program no switch of its own.
#pragma once

#include "app/run_hooks.h"

namespace kavri::app {

class TestDoors final : public RunHooks {
 public:
  // Reads --kavri-test-fail-setup: the setup hook fails.
  TestDoors(int argc, char** argv);

  void adjust_page(platform::MainPageOptions& page) override;
  std::unique_ptr<platform::SystemOpener> make_opener(WebKitWebView* view) override;
  Status before_setup() override;
  bool handle_command(Invocation& invocation, RunningApplication& app) override;

 private:
  bool fail_setup_ = false;
};

}  // namespace kavri::app
