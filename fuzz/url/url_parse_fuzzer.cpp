// Parses the input (after a first line that serves as the base when it parses), then checks that
// the serialization parses back to the same text with the same components, and that the address
// rules and the form codec take whatever the parser produced.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/percent_encode.h"
#include "url/public_address.h"
#include "url/url.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_round_trip(const kavri::url::Url& url) {
  auto again = kavri::url::Url::parse(url.href());
  require(again.ok());
  require(again->href() == url.href());
  require(again->protocol() == url.protocol());
  require(again->username() == url.username());
  require(again->password() == url.password());
  require(again->host() == url.host());
  require(again->pathname() == url.pathname());
  require(again->search() == url.search());
  require(again->hash() == url.hash());
  require(again->origin() == url.origin());
  (void)kavri::url::check_fetch_url(url);
  (void)url.host_address();

  if (auto query = url.query()) {
    auto pairs = kavri::url::parse_form_urlencoded(*query);
    auto text = kavri::url::serialize_form_urlencoded(pairs);
    require(kavri::url::parse_form_urlencoded(text) == pairs);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto url = kavri::url::Url::parse(text)) check_round_trip(*url);

  std::size_t newline = text.find('\n');
  if (newline != std::string_view::npos) {
    auto base = kavri::url::Url::parse(text.substr(0, newline));
    if (base) {
      if (auto url = kavri::url::Url::parse(text.substr(newline + 1), &base.value())) {
        check_round_trip(*url);
      }
    }
  }
  (void)kavri::url::check_public_host(text);
  return 0;
}
