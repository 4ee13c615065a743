// The page files embedded in the program at build time: each stored brotli-compressed, handed out
// decompressed (libbrotli's decoder). The tables are written by the build step kavri_embed_page
// from the page build's folder; nothing here reads the file system.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kavri::app {

struct PageAsset {
  std::string_view path;          // "/index.html", "/assets/index-x.js"
  std::string_view content_type;  // the Content-Type header value
  std::string_view compressed;    // brotli stream
  std::size_t size = 0;           // bytes after decompression
  // The policy hash sources of an HTML page's inline scripts; empty for every other file.
  std::span<const std::string_view> inline_script_hashes;
};

class PageAssets {
 public:
  // FILES and SCRIPT_HASHES ("'sha256-...'", in path order) must outlive the table.
  constexpr PageAssets(std::span<const PageAsset> files,
                       std::span<const std::string_view> script_hashes)
      : files_(files), script_hashes_(script_hashes) {}

  std::span<const PageAsset> files() const { return files_; }
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }

  // The file with exactly this path, or null.
  const PageAsset* find(std::string_view path) const;

  // The file the page scheme answers for an address path: a trailing "/" is ignored and the
  // empty path is index.html; a path not in the table is tried with ".html", then "/index.html"
  // appended, and finally answered with index.html. Null only when the table has no index.html.
  const PageAsset* resolve(std::string_view path) const;

 private:
  std::span<const PageAsset> files_;
  std::span<const std::string_view> script_hashes_;
};

// The file's exact bytes; an error when the stored stream is damaged or of another length.
Result<std::string> decompress_page_asset(const PageAsset& asset);

// The page built into this program (desktop-dist at build time).
const PageAssets& embedded_page_assets();

}  // namespace kavri::app
