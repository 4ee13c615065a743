// Doors into the running application for the end-to-end checks, compiled only into test builds:
// commands that echo an argument back, send an event to the page and store an image in the media
// store, and the command-line switches that WebDriver and the checks pass.
#pragma once

#include <string>

#include "app/invocation.h"

typedef struct _WebKitWebView WebKitWebView;

namespace kavri::app {

struct TestSwitches {
  bool automation = false;  // WebKitWebDriver starts the program with --automation
  bool fail_setup = false;  // --kavri-test-fail-setup: the setup hook fails
};

TestSwitches read_test_switches(int argc, char** argv);

// Handles the test commands (true) and leaves every other name alone (false). Main thread.
bool handle_test_command(Invocation& invocation, WebKitWebView* view);

}  // namespace kavri::app
