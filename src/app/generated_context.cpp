/*
 * Gathers what the program needs to open its window: its names, icon, page assets and policy. The
 * context points to the assets without owning them, so they must outlive it.
 */
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/content_policy.h"
#include "app/default_icon.h"
#include "app/page_assets.h"

namespace kavri::app {

bool dev_server_build() { return KAVRI_DEV_SERVER != 0; }

Result<GeneratedContext> build_generated_context(const PageAssets& assets) {
  GeneratedContext context;
  context.product_name = kProductName;
  context.version = kVersion;
  context.identifier = kIdentifier;
  context.description = kDescription;
  if (assets.find("/" + context.window.page) == nullptr) {
    return make_error("The embedded page has no " + context.window.page);
  }
  context.icon_rgba = draw_default_icon();
  context.assets = &assets;
  // Given hashes h1 and h2, "script-src 'self'" becomes "script-src 'self' h1 h2". Nonces stay
  // out, because they change each time a page is served.
  context.policy = add_policy_sources(dev_server_build() ? kDevServerPagePolicy : kPagePolicy,
                                      "script-src", assets.script_hashes());
  return context;
}

Result<GeneratedContext> build_generated_context() {
  return build_generated_context(embedded_page_assets());
}

std::string page_start_address(const GeneratedContext& context) {
  if (dev_server_build()) return std::string(kDevServerAddress);
  return std::string(kPageOrigin) + "/" + context.window.page;
}

}  // namespace kavri::app
