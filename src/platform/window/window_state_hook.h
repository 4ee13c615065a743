// Restores the main window's geometry at start and keeps window-state-v1.json current, by
// feeding the GTK window's signals to the window-state service.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "base/result.h"
#include "base/user_folders.h"
#include "window_state/service.h"

namespace kavri::platform {

// The state file: the user's state folder ($XDG_STATE_HOME, default $HOME/.local/state) joined
// with the application identifier and window-state-v1.json.
Result<std::string> window_state_file_path(const UserFolders& folders);

// Call it on the main thread while MAIN is still hidden and before any other handler of its
// delete-event is connected: its close and destroy handlers then always run first. Places the
// window from the saved state and starts recording. The returned service must outlive MAIN's
// destroy signal (its handler saves through it); the shell keeps it to answer
// clear_window_state.
Result<std::unique_ptr<window_state::WindowStateService>> window_state_setup(
    GtkWindow* main, const UserFolders& folders);

}  // namespace kavri::platform
