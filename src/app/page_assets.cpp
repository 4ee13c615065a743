/*
 * Finds the embedded file that answers an address and unpacks it. PageAssets::resolve normalises
 * the address and tries candidates through find, ending at the index page; decompress_page_asset
 * then restores the chosen entry's bytes. The pointers handed out refer into the table's own file
 * array, so nothing is copied before decompression.
 */
#include "app/page_assets.h"

#include <brotli/decode.h>

#include <cstdint>

namespace kavri::app {

const PageAsset* PageAssets::find(std::string_view path) const {
  for (const PageAsset& asset : files_) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

const PageAsset* PageAssets::resolve(std::string_view path) const {
  std::string key(path);
  if (!key.empty() && key.back() == '/') key.pop_back();
  // "docs/" becomes "/docs", then "/docs.html", then "/docs/index.html"; "/" alone is emptied
  // above and takes the index page.
  if (!key.empty() && key.front() != '/') key.insert(key.begin(), '/');
  if (key.empty()) key = "/index.html";
  if (const PageAsset* asset = find(key)) return asset;
  if (const PageAsset* asset = find(key + ".html")) return asset;
  if (const PageAsset* asset = find(key + "/index.html")) return asset;
  return find("/index.html");
}

Result<std::string> decompress_page_asset(const PageAsset& asset) {
  // One more byte of room than announced, so a stream longer than its record is caught as well.
  std::string bytes(asset.size + 1, '\0');
  // Goes in as the room available and comes back as the number of bytes written.
  std::size_t decoded = bytes.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      asset.compressed.size(), reinterpret_cast<const std::uint8_t*>(asset.compressed.data()),
      &decoded, reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) {
    return make_error("The embedded page file " + std::string(asset.path) + " is damaged");
  }
  bytes.resize(decoded);
  return bytes;
}

}  // namespace kavri::app
