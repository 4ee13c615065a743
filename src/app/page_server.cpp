// Answers of the page scheme: the embedded file for a path, and for HTML pages the policy
// completed with the page's inline-script hashes and the nonces of this one serve.
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/content_policy.h"
#include "app/page_assets.h"

namespace kavri::app {
namespace {

PageResponse plain_text(int status, std::string text) {
  PageResponse response;
  response.status = status;
  response.headers = {{"Content-Type", "text/plain; charset=utf-8"},
                      {"X-Content-Type-Options", "nosniff"}};
  response.body = std::move(text);
  return response;
}

// Replaces every PLACEHOLDER in PAGE by one fresh nonce; answers the 'nonce-...' source, or an
// empty text when the page carries no such placeholder.
Result<std::string> put_nonce(std::string& page, std::string_view placeholder) {
  std::size_t at = page.find(placeholder);
  if (at == std::string::npos) return std::string();
  KAVRI_TRY_ASSIGN(const std::string nonce, fresh_nonce());
  while (at != std::string::npos) {
    page.replace(at, placeholder.size(), nonce);
    at = page.find(placeholder, at + nonce.size());
  }
  return "'nonce-" + nonce + "'";
}

Result<std::string> complete_page(std::string& page, const GeneratedContext& context,
                                  const PageAsset& asset) {
  std::string policy = add_policy_sources(context.policy, "script-src", asset.inline_script_hashes);
  KAVRI_TRY_ASSIGN(const std::string style_nonce, put_nonce(page, kStyleNoncePlaceholder));
  if (!style_nonce.empty()) {
    const std::string_view sources[] = {style_nonce};
    policy = add_policy_sources(policy, "style-src", sources);
  }
  KAVRI_TRY_ASSIGN(const std::string script_nonce, put_nonce(page, kScriptNoncePlaceholder));
  if (!script_nonce.empty()) {
    const std::string_view sources[] = {script_nonce};
    policy = add_policy_sources(policy, "script-src", sources);
  }
  return policy;
}

}  // namespace

PageResponse serve_page_request(const GeneratedContext& context, std::string_view path) {
  const PageAsset* asset = context.assets == nullptr ? nullptr : context.assets->resolve(path);
  if (asset == nullptr) return plain_text(404, "Not found");
  Result<std::string> bytes = decompress_page_asset(*asset);
  if (!bytes) return plain_text(500, bytes.error().message);

  PageResponse response;
  response.headers.emplace_back("Content-Type", std::string(asset->content_type));
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (asset->content_type.starts_with("text/html")) {
    Result<std::string> policy = complete_page(bytes.value(), context, *asset);
    // Without its nonce the page would run unprotected or not at all; it is not served half done.
    if (!policy) return plain_text(500, policy.error().message);
    response.headers.emplace_back("Content-Security-Policy", std::move(policy).value());
    response.headers.emplace_back("Cache-Control", "no-cache, no-store");
  }
  response.body = std::move(bytes).value();
  return response;
}

}  // namespace kavri::app
