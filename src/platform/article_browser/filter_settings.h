// What the article browser's web process is told about filtering, and how it travels: one GVariant
// of type (btssas), set as the web process's initialization data when a process starts and sent
// to every running one when the browser is configured.
//   b  ad blocking on
//   t  generation of the filter lists (a web process rebuilds its engine only when it changes)
//   s  the downloaded lists (empty: the built-in set alone)
//   s  the configured article's address (empty: none yet)
//   as addresses a test build admits as public (a loopback fixture server); always empty in a
//      release build, whose extension ignores them
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavri::platform {

inline constexpr char kFilterSettingsType[] = "(btssas)";
inline constexpr char kConfigureMessage[] = "kavri-configure";
// From the web process to the view: a refused request; the page's own document cancelled on its
// way to another host (a string: the address).
inline constexpr char kRefusedMessage[] = "kavri-refused";
inline constexpr char kLeaveSiteMessage[] = "kavri-leave-site";
// Where the web process sends a document of the page that may not load, and a refused redirect:
// the view answers every request of this scheme with a cancellation, so that the load fails as
// any failed load does (the page shown stays; a media element reports its error).
inline constexpr char kStoppedRequestScheme[] = "kavri-stopped";
inline constexpr char kStoppedRequestAddress[] = "kavri-stopped:request";
inline constexpr char kExtensionFile[] = "libkavri-article-filter.so";

struct FilterSettings {
  bool blocking = false;
  std::uint64_t generation = 0;
  std::string lists;
  std::string article;
  std::vector<std::string> admitted;
};

}  // namespace kavri::platform
