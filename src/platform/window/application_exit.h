// Ending the application from the close flow and the shutdown watchdog: the requests are
// posted to the GTK main loop from whichever thread makes them.
#pragma once

#include <functional>
#include <memory>

#include "close_flow/close_flow.h"

namespace kavri::platform {

// END_LOOP ends the main loop with the given exit code; DESTROY_MAIN_WINDOW destroys the main
// window with its views, raising no close request. Both run on the main thread.
std::shared_ptr<close_flow::ApplicationExit> make_gtk_application_exit(
    std::function<void(int code)> end_loop, std::function<void()> destroy_main_window);

}  // namespace kavri::platform
