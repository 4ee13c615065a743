// Doors into the running application for the end-to-end checks, compiled only into the test
// build's program (its entry is test_main.cpp): commands that echo an argument back, send an
// event to the page, store an image in the media store and lift the main window's minimum size;
// the command-line switch of a failing setup hook; an opener that only reports to the page what
// it was asked to open (the event "kavri://test-opener" with the action and target), so that no
// browser is started. WebDriver automation is always allowed in these builds: WebKitWebDriver
// passes the program no switch of its own.
//
// --kavri-test-public-server=127.0.0.1:PORT admits that one loopback server (address and port) as
// a public site for feeds, pages, images and the site relay, so that the checks can serve them.
#pragma once

#include <optional>
#include <string>

#include "app/run_hooks.h"
#include "app/test_public_server.h"

namespace kavri::app {

class TestDoors final : public RunHooks {
 public:
  // Reads --kavri-test-fail-setup (the setup hook fails) and --kavri-test-public-server=ADDRESS
  // (a malformed ADDRESS fails the setup hook with its reason).
  TestDoors(int argc, char** argv);

  void adjust_page(platform::MainPageOptions& page) override;
  std::unique_ptr<platform::SystemOpener> make_opener(WebKitWebView* view) override;
  Status before_setup() override;
  bool handle_command(Invocation& invocation, RunningApplication& app) override;
  const url::AddressPolicy& address_policy() override;

 private:
  bool fail_setup_ = false;
  std::optional<std::string> bad_public_server_;
  std::optional<OnePublicServerPolicy> public_server_;
};

}  // namespace kavri::app
