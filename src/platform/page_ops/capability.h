// Which page operations the page may ask of the shell: one capability for the main window and its
// page, granting window state and control, the view's background colour, event subscriptions and
// the opener. Plain C++, so the table is checked without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavri::platform {

enum class PageOperation {
  minimize,
  maximize,
  unmaximize,
  toggle_maximize,
  is_maximized,
  is_minimized,
  is_visible,
  is_focused,
  show,
  set_focus,
  close,
  destroy,
  set_background_color,
  start_dragging,
  start_resize_dragging,
  inner_size,
  outer_size,
  inner_position,
  outer_position,
  scale_factor,
  set_webview_background_color,
  listen,
  unlisten,
  open_url,
  reveal_item_in_dir,
};

// The granted operation of NAME (a full "plugin:..." name, compared byte for byte); nothing for
// every name the capability does not grant.
std::optional<PageOperation> granted_page_operation(std::string_view name);

// "Command NAME not allowed by ACL".
std::string page_operation_refusal(std::string_view name);

}  // namespace kavri::platform
