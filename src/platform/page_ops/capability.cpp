/*
 * Turns a command name from the page into a PageOperation by looking it up in one fixed table, so
 * whatever is not listed is refused by default. The lookup and the refusal text are separate,
 * which lets the caller build the same message wherever it turns a name down.
 */
#include "platform/page_ops/capability.h"

#include <array>
#include <utility>

namespace kavri::platform {
namespace {

using Entry = std::pair<std::string_view, PageOperation>;

// An enumerator without a row here cannot be reached by the page. A new row alone is not enough
// either: handle_page_operation passes operations it does not name to window_operation, whose
// default branch refuses them with the same ACL text until a case is added there.
constexpr std::array kGranted{
    Entry{"plugin:window|minimize", PageOperation::minimize},
    Entry{"plugin:window|maximize", PageOperation::maximize},
    Entry{"plugin:window|unmaximize", PageOperation::unmaximize},
    Entry{"plugin:window|toggle_maximize", PageOperation::toggle_maximize},
    Entry{"plugin:window|is_maximized", PageOperation::is_maximized},
    Entry{"plugin:window|is_minimized", PageOperation::is_minimized},
    Entry{"plugin:window|is_visible", PageOperation::is_visible},
    Entry{"plugin:window|is_focused", PageOperation::is_focused},
    Entry{"plugin:window|show", PageOperation::show},
    Entry{"plugin:window|set_focus", PageOperation::set_focus},
    Entry{"plugin:window|close", PageOperation::close},
    Entry{"plugin:window|destroy", PageOperation::destroy},
    Entry{"plugin:window|set_background_color", PageOperation::set_background_color},
    Entry{"plugin:window|start_dragging", PageOperation::start_dragging},
    Entry{"plugin:window|start_resize_dragging", PageOperation::start_resize_dragging},
    Entry{"plugin:window|inner_size", PageOperation::inner_size},
    Entry{"plugin:window|outer_size", PageOperation::outer_size},
    Entry{"plugin:window|inner_position", PageOperation::inner_position},
    Entry{"plugin:window|outer_position", PageOperation::outer_position},
    Entry{"plugin:window|scale_factor", PageOperation::scale_factor},
    Entry{"plugin:webview|set_webview_background_color",
          PageOperation::set_webview_background_color},
    Entry{"plugin:event|listen", PageOperation::listen},
    Entry{"plugin:event|unlisten", PageOperation::unlisten},
    Entry{"plugin:opener|open_url", PageOperation::open_url},
    Entry{"plugin:opener|reveal_item_in_dir", PageOperation::reveal_item_in_dir},
};

}  // namespace

// A linear scan with an exact comparison: "plugin:window|close" is found, while
// "plugin:window|Close" or the bare "close" gives nullopt.
std::optional<PageOperation> granted_page_operation(std::string_view name) {
  for (const auto& [granted, operation] : kGranted) {
    if (granted == name) return operation;
  }
  return std::nullopt;
}

std::string page_operation_refusal(std::string_view name) {
  std::string text = "Command ";
  text += name;
  text += " not allowed by ACL";
  return text;
}

}  // namespace kavri::platform
