/*
 * Classifies page files by extension alone, without looking at their contents. Both public
 * functions reduce the name with extension_of; page_content_type then looks the result up in a
 * fixed table, and is_script_asset compares it with two script extensions.
 */
#include "app/page_embedder/page_file_kind.h"

#include <string>

#include "base/ascii.h"

namespace kavri::app {
namespace {

struct Kind {
  std::string_view extension;
  std::string_view content_type;
};

// Extensions stand here in lower case and without the dot, the form extension_of returns; an entry
// written otherwise would never match.
constexpr Kind kKinds[] = {
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"xml", "application/xml"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"wasm", "application/wasm"},
};

// The extension after the last dot of the last path segment, lower-cased ASCII.
std::string extension_of(std::string_view file_name) {
  const auto slash = file_name.rfind('/');
  // Folders are cut off first, so the dot in "/v1.2/readme" is not taken for an extension.
  const auto name = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A leading dot starts a hidden file's name, not an extension: "/.js" gives an empty text, while
  // "/app.min.JS" gives "js".
  if (dot == std::string_view::npos || dot == 0) return {};
  return ascii_lower(name.substr(dot + 1));
}

}  // namespace

std::string_view page_content_type(std::string_view file_name) {
  const std::string extension = extension_of(file_name);
  for (const Kind& kind : kKinds) {
    // The returned view points at a string literal, so it stays valid after the local extension is
    // gone.
    if (kind.extension == extension) return kind.content_type;
  }
  return "application/octet-stream";
}

bool is_script_asset(std::string_view file_name) {
  const std::string extension = extension_of(file_name);
  return extension == "js" || extension == "mjs";
}

}  // namespace kavri::app
