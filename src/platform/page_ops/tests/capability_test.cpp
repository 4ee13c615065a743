/*
 * Checks the gate that maps a page's command name to an operation, and the text a refused command
 * gets.
 */
#include "platform/page_ops/capability.h"

#include <gtest/gtest.h>

namespace kavri::platform {
namespace {

TEST(PageCapability, GrantsWhatThePageUses) {
  for (const char* name :
       {"plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|is_maximized",
        "plugin:window|destroy", "plugin:window|start_resize_dragging",
        "plugin:window|scale_factor", "plugin:webview|set_webview_background_color",
        "plugin:event|listen", "plugin:event|unlisten", "plugin:opener|open_url",
        "plugin:opener|reveal_item_in_dir"}) {
    // Only the presence of a grant is checked in this loop; the close command below also checks
    // which operation comes back.
    EXPECT_TRUE(granted_page_operation(name).has_value()) << name;
  }
  EXPECT_EQ(granted_page_operation("plugin:window|close"), PageOperation::close);
}

TEST(PageCapability, RefusesEverythingElseByItsFullName) {
  // Besides real commands that are not granted, the list has near misses of a granted one: a
  // capital letter, a trailing space and a missing prefix. Matching that trims, folds case or
  // completes names would fail here.
  for (const char* name :
       {"plugin:window|hide", "plugin:window|set_position", "plugin:window|set_size",
        "plugin:webview|create_webview", "plugin:webview|set_webview_zoom",
        "plugin:window|Minimize", "plugin:window|minimize ", "window|minimize", "minimize",
        "plugin:opener|open_path", "plugin:event|emit_to", ""}) {
    EXPECT_FALSE(granted_page_operation(name).has_value()) << name;
  }
  EXPECT_EQ(page_operation_refusal("plugin:window|hide"),
            "Command plugin:window|hide not allowed by ACL");
}

}  // namespace
}  // namespace kavri::platform
