// Doors into the running application for the end-to-end checks, compiled only into test builds:
// commands that echo an argument back, send an event to the page, store an image in the media
// store and lift the main window's minimum size, and the command-line switch of a failing setup
// hook. WebDriver automation is always allowed in these builds: WebKitWebDriver passes the
// program no switch of its own.
#pragma once

#include <string>

#include "app/invocation.h"

typedef struct _WebKitWebView WebKitWebView;

namespace kavri::app {

struct TestSwitches {
  bool fail_setup = false;  // --kavri-test-fail-setup: the setup hook fails
};

TestSwitches read_test_switches(int argc, char** argv);

// Handles the test commands (true) and leaves every other name alone (false). Main thread.
bool handle_test_command(Invocation& invocation, WebKitWebView* view);

}  // namespace kavri::app
