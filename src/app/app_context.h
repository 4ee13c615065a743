// The generated application context: the package description, the one window, the embedded page
// files with their script hashes, the content security policy and the default window icon. All
// of it is fixed at build time; start-up builds it once, on a thread of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/user_folders.h"

namespace kavri::app {

inline constexpr std::string_view kProductName = "_kavri";
inline constexpr std::string_view kVersion = "3.0.4";
inline constexpr std::string_view kIdentifier = kApplicationIdentifier;
inline constexpr std::string_view kDescription =
    "Лёгкая локальная программа для чтения RSS-лент с ретро-оформлением в духе старого рабочего "
    "стола.";

// The page's origin: the embedded files are served by the custom scheme "kavri" under the host
// "app", so the page is kavri://app/index.html.
inline constexpr std::string_view kPageScheme = "kavri";
inline constexpr std::string_view kPageOrigin = "kavri://app";
// A development build (CMake option KAVRI_DEV_SERVER) loads the page from the development server.
inline constexpr std::string_view kDevServerAddress = "http://127.0.0.1:1420/";

struct WindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "_kavri.exe";
  int width = 1380;
  int height = 860;
  int min_width = 900;
  int min_height = 620;
  bool centred = true;
  bool visible = false;
  bool decorations = false;
};

// An answer of the page scheme.
struct PageResponse {
  int status = 200;
  // Content-Type first; HTML pages also carry Content-Security-Policy.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class PageAssets;  // the embedded, compressed files (page_assets.h)

struct GeneratedContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  WindowConfig window;
  std::vector<std::uint8_t> icon_rgba;  // 32 x 32, RGBA, 4096 bytes
  const PageAssets* assets = nullptr;
  // The configured policy with the script hashes added; a nonce is added per HTML page served.
  std::string policy;
};

// The context of this program, over the page embedded at build time.
Result<GeneratedContext> build_generated_context();
// The same over another table of page files (which must outlive the context).
Result<GeneratedContext> build_generated_context(const PageAssets& assets);

// True in a development build.
bool dev_server_build();

// Where the main window's view starts: the window's page on the page scheme
// ("kavri://app/index.html"), or the development server in a development build.
std::string page_start_address(const GeneratedContext& context);

// The answer for a request of the page scheme with address path PATH (no query or fragment):
// the file by its path, a trailing "/" ignored and the empty path meaning index.html; an unknown
// path tried with ".html", then "/index.html" appended, finally answered with index.html. An HTML
// page gets its nonce placeholders replaced by a fresh nonce and the completed policy as a
// header. Called on the main thread.
PageResponse serve_page_request(const GeneratedContext& context, std::string_view path);

}  // namespace kavri::app
