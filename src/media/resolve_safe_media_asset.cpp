#include "media/resolve_safe_media_asset.h"

#include <limits>

#include "base/unicode_text.h"
#include "base/utf8.h"
#include "media/decode_image_job.h"
#include "media/http_reason.h"
#include "media/image_kind.h"
#include "media/media_address.h"
#include "media/media_limits.h"
#include "media/text_helpers.h"

namespace kavri::media {
namespace {

Error error_text(std::string_view text) { return make_error(std::string(text)); }

std::string json_address(std::string_view key) {
  // The address is the fixed prefix and sixteen hexadecimal digits: nothing to escape.
  std::string text(1, '"');
  text.append(media_address(key)).push_back('"');
  return text;
}

bool visible_ascii_or_tab(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

// The first Content-Type header, when its value is plain visible text; else empty.
std::string content_type_of(const ImageResponse& response) {
  for (const auto& [name, value] : response.headers) {
    if (ascii_lower(name) == "content-type") {
      return visible_ascii_or_tab(value) ? value : std::string();
    }
  }
  return {};
}

Result<std::string> read_body(ImageResponseBody& body) {
  std::string buffer;
  for (;;) {
    auto chunk = body.next_chunk();
    if (!chunk) {
      return make_error(std::string(kFetchFailureContext) + ": " + chunk.error().message);
    }
    if (!chunk->has_value()) return buffer;
    if (buffer.size() + (*chunk)->size() > kMaxDownloadBytes) return error_text(kTooLarge);
    buffer += **chunk;
  }
}

Result<std::string> run_decode_job(std::string body, ImageKind kind,
                                   const MediaServices& services) {
  std::optional<ImageJobPermits::Permit> permit = services.permits.acquire();
  if (!permit) return error_text(kJobsUnavailable);
  auto job = services.jobs.run_and_wait([body = std::move(body), kind] {
    return decode_image_job(Bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                            kind);
  });
  permit->release();  // the permit bounds the decode only, not what follows
  if (!job) return error_text(kProcessingFailed);
  return std::move(*job);
}

}  // namespace

Result<std::string> resolve_safe_media_asset(std::string_view url, const MediaServices& services) {
  if (url.size() > kMaxAddressBytes) return error_text(kAddressTooLong);
  if (!is_valid_utf8(url)) return error_text(kAddressInvalid);
  auto parsed = url::Url::parse(trim_unicode_white_space(url));
  if (!parsed) return error_text(kAddressInvalid);
  KAVRI_TRY(url::check_fetch_url(*parsed, services.policy));

  const std::string& source = parsed->href();
  const auto stored = services.store.with_contents(
      [&](ImageStoreContents& c) { return image_store_get(c, source); });
  if (!stored) return error_text(kStoreUnavailable);
  if (*stored) return json_address(**stored);

  KAVRI_TRY_ASSIGN(ImageResponse response, services.fetcher.send(ImageFetchRequest{
                                               *parsed, kFetchAccept, kFetchTimeout,
                                               kFetchTimeoutMessage, kFetchFailureContext}));
  if (response.status < 200 || response.status > 299) {
    std::string message(kServerErrorPrefix);
    message.append(std::to_string(response.status)).append(" ");
    message.append(http_reason_phrase(response.status));
    return make_error(std::move(message));
  }
  const std::string content_type = content_type_of(response);
  if (response.declared_length && *response.declared_length > kMaxDownloadBytes) {
    return error_text(kTooLarge);
  }
  std::string body;
  if (response.body) {
    KAVRI_TRY_ASSIGN(body, read_body(*response.body));
    response.body.reset();
  }
  KAVRI_TRY_ASSIGN(const ImageKind kind, image_kind_from_content_type(content_type));
  KAVRI_TRY_ASSIGN(std::string png, run_decode_job(std::move(body), kind, services));

  const auto key = services.store.with_contents(
      [&](ImageStoreContents& c) { return image_store_insert(c, source, std::move(png)); });
  if (!key) return error_text(kStoreUnavailable);
  return json_address(*key);
}

}  // namespace kavri::media
