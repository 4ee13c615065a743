// The article browser's web-process extension: it runs inside each web process of the article
// browser's own web context (and no other) and decides every request of its pages before the
// request leaves the process, by the rules of content_blocker/article_requests.h. A refused
// request is cancelled here (a refused redirect sent to the view's stopping scheme, see below)
// and told to the view, which counts it.
//
// The page's own top-level document is decided here too, at its first request (and at each of
// its redirects), since only this process tells it from a frame's before anything is sent: a
// document on another host is cancelled and its address told to the view, which hands it to the
// reader as an external link; one of another scheme (blob:, data:) or at an address that may not
// be reached is cancelled without a word. The cancelled load fails before it commits, so the page
// shown stays.
//
// It is loaded into WebKit's own web process, which is not built with sanitizers, so this module
// and what it links are built without them (see CMakeLists.txt) and it links only the address
// rules and the filter engine.
#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content_blocker/article_requests.h"
#include "content_blocker/builtin_filters.h"
#include "content_blocker/filter_engine.h"
#include "platform/article_browser/filter_settings.h"

namespace {

using kavri::content_blocker::AdmittedAddressPolicy;
using kavri::content_blocker::ArticleRequestRules;
using kavri::content_blocker::FilterEngine;
using kavri::content_blocker::RequestVerdict;

struct Filter {
  bool blocking = false;
  std::optional<std::uint64_t> generation;
  std::shared_ptr<const FilterEngine> engine;
  std::optional<kavri::url::Url> article;
  std::unique_ptr<AdmittedAddressPolicy> policy =
      std::make_unique<AdmittedAddressPolicy>(std::vector<std::string>{});
};

// One web process serves one browser; its signals all come on the process's main thread.
Filter& filter() {
  static Filter* the_filter = new Filter();
  return *the_filter;
}

void apply_settings(GVariant* settings) {
  if (settings == nullptr ||
      !g_variant_is_of_type(settings, G_VARIANT_TYPE(kavri::platform::kFilterSettingsType))) {
    return;
  }
  gboolean blocking = FALSE;
  guint64 generation = 0;
  const char* lists = nullptr;
  const char* article = nullptr;
  GVariantIter* admitted = nullptr;
  g_variant_get(settings, "(bt&s&sas)", &blocking, &generation, &lists, &article, &admitted);
  Filter& f = filter();
  f.blocking = blocking;
  if (blocking && (!f.generation || *f.generation != generation)) {
    std::string_view downloaded(lists);
    if (downloaded.empty()) {
      f.engine = FilterEngine::build(kavri::content_blocker::kBuiltinFilters);
    } else {
      std::string_view both[] = {kavri::content_blocker::kBuiltinFilters, downloaded};
      f.engine = FilterEngine::build(both);
    }
    f.generation = generation;
  }
  auto parsed = kavri::url::Url::parse(article);
  if (parsed.ok()) {
    f.article = std::move(parsed).value();
  } else {
    f.article.reset();
  }
  std::vector<std::string> addresses;
#ifdef KAVRI_ADMIT_FIXTURE_ADDRESSES
  const char* address = nullptr;
  while (g_variant_iter_next(admitted, "&s", &address)) addresses.emplace_back(address);
#endif
  g_variant_iter_free(admitted);
  f.policy = std::make_unique<AdmittedAddressPolicy>(addresses);
}

void tell_view(WebKitWebPage* page, const char* name, GVariant* parameters) {
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(name, parameters), nullptr,
                                       nullptr, nullptr);
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected_response, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri == nullptr) return FALSE;
  const char* page_uri = webkit_web_page_get_uri(page);
  // The page's own document: its address is the page's (provisional) address, or, for a
  // redirect, the address that answered with it is.
  const char* answered_uri =
      redirected_response != nullptr ? webkit_uri_response_get_uri(redirected_response) : nullptr;
  const bool top_level = page_uri != nullptr &&
                         (g_strcmp0(uri, page_uri) == 0 || g_strcmp0(answered_uri, page_uri) == 0);
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* fetch_dest =
      headers != nullptr ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  const char* accept =
      headers != nullptr ? soup_message_headers_get_one(headers, "Accept") : nullptr;
  const std::string destination = kavri::content_blocker::request_destination(
      fetch_dest != nullptr ? std::optional<std::string_view>(fetch_dest) : std::nullopt,
      accept != nullptr ? accept : "", uri, top_level);
  Filter& f = filter();
  ArticleRequestRules rules;
  rules.engine = f.blocking ? f.engine.get() : nullptr;
  rules.article = f.article;
  rules.policy = f.policy.get();
  if (top_level) {
    auto navigation = kavri::content_blocker::navigation_verdict(uri, rules);
    if (navigation.verdict == RequestVerdict::kLeaveSite) {
      tell_view(page, kavri::platform::kLeaveSiteMessage,
                g_variant_new_string(navigation.external_url.c_str()));
    }
    if (navigation.verdict != RequestVerdict::kProceed) {
      // A document request cancelled outright would have WebKit commit an empty page in the
      // page's place; sent to the view's stopping scheme instead, it fails before it commits.
      webkit_uri_request_set_uri(request, kavri::platform::kStoppedRequestAddress);
      return FALSE;
    }
  }
  auto decision = kavri::content_blocker::decide_article_request(
      uri, page_uri != nullptr ? page_uri : "", destination, rules);
  switch (decision.verdict) {
    case RequestVerdict::kProceed:
      return FALSE;
    case RequestVerdict::kRefuse:
      tell_view(page, kavri::platform::kRefusedMessage, nullptr);
      if (redirected_response != nullptr) {
        // A redirect cancelled outright leaves a media element's loader waiting for good (the
        // element stalls and never fails); sent to the stopping scheme, the load fails as a
        // redirect WebKit may not follow, which every loader reports.
        webkit_uri_request_set_uri(request, kavri::platform::kStoppedRequestAddress);
        return FALSE;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

gboolean on_extension_message(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kavri::platform::kConfigureMessage) != 0) {
    return FALSE;
  }
  apply_settings(webkit_user_message_get_parameters(message));
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, GVariant* settings) {
  apply_settings(settings);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(on_extension_message), nullptr);
}
