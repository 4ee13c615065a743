/*
 * Turns an image address into the JSON string of a kavri-media address, fetching and processing
 * the image unless the store has it. resolve checks the address, asks the store, fetches, reads
 * the body within the limit, decodes on the job pool and inserts the result; a failing step ends
 * the sequence with an error text. The store is locked for the lookup and again for the insertion,
 * not during the fetch and decode between them.
 */
#include "media/resolve_safe_media_asset.h"

#include "base/ascii.h"
#include "base/unicode_text.h"
#include "base/utf8.h"
#include "media/decode_image_job.h"
#include "media/http_reason.h"
#include "media/image_kind.h"
#include "media/media_address.h"
#include "media/media_limits.h"

namespace kavri::media {
namespace {

Error error_text(std::string_view text) { return make_error(std::string(text)); }

std::string json_address(std::string_view key) {
  // The address is the fixed prefix and sixteen hexadecimal digits: nothing to escape.
  std::string text(1, '"');
  text.append(media_address(key)).push_back('"');
  return text;
}

// The length the client knows in advance: Content-Length, unless the body is content-encoded
// (gzip, brotli, zstd), which the client decodes on the fly into something longer.
std::optional<std::uint64_t> known_length(const rss::CheckedResponse& response) {
  // With gzip and a Content-Length of 1,000 the decoded size is unknown, so the limit is left to
  // read_body.
  const auto encoding = response.header("Content-Encoding");
  if (encoding && !encoding->empty() && ascii_lower(*encoding) != "identity") return std::nullopt;
  return rss::declared_length(response);
}

Result<std::string> read_body(rss::CheckedResponse& response) {
  std::string buffer;
  for (;;) {
    auto chunk = response.read_chunk();
    if (!chunk) {
      return make_error(std::string(kFetchFailureContext) + ": " + chunk.error().message);
    }
    if (!chunk->has_value()) return buffer;
    // Tested before appending, so the buffer stays within the limit: 8,388,600 bytes held and a
    // chunk of 10 would make 8,388,610, over 8,388,608.
    if (buffer.size() + (*chunk)->size() > kMaxDownloadBytes) return error_text(kTooLarge);
    buffer += **chunk;
  }
}

Result<std::string> run_decode_job(std::string body, ImageKind kind,
                                   const MediaServices& services) {
  std::optional<ImageJobPermits::Permit> permit = services.permits.acquire();
  if (!permit) return error_text(kJobsUnavailable);
  // The closure owns the body and the Bytes view points into it, so the data lasts as long as the
  // job.
  auto job = services.jobs.run_and_wait([body = std::move(body), kind] {
    return decode_image_job(Bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                            kind);
  });
  permit->release();  // the permit bounds the decode only, not what follows
  // Empty means that the job threw; an error from decode_image_job itself comes through in the
  // inner Result.
  if (!job) return error_text(kProcessingFailed);
  return std::move(*job);
}

Result<std::string> resolve(std::string_view url, const MediaServices& services) {
  if (url.size() > kMaxAddressBytes) return error_text(kAddressTooLong);
  if (!is_valid_utf8(url)) return error_text(kAddressInvalid);
  auto parsed = url::Url::parse(trim_unicode_white_space(url));
  if (!parsed) return error_text(kAddressInvalid);
  // Comes before the store lookup, so an address the policy refuses is not answered from memory
  // either.
  KAVRI_TRY(url::check_fetch_url(*parsed, services.policy));

  // The parsed form indexes the store, so the same address with white space around it finds the
  // same entry.
  const std::string& source = parsed->href();
  const auto stored = services.store.with_contents(
      [&](ImageStoreContents& c) { return image_store_get(c, source); });
  // An empty outer optional is an unusable store; an empty inner one is a miss, and the fetch goes
  // ahead.
  if (!stored) return error_text(kStoreUnavailable);
  if (*stored) return json_address(**stored);

  rss::CheckedRequest request(*parsed);
  request.accept = kFetchAccept;
  request.timeout = kFetchTimeout;
  request.timeout_message = kFetchTimeoutMessage;
  request.failure_context = kFetchFailureContext;
  request.force = true;
  request.body_limit = kMaxDownloadBytes;
  KAVRI_TRY_ASSIGN(std::unique_ptr<rss::CheckedResponse> response, services.fetcher.send(request));
  const int status = response->status();
  if (status < 200 || status > 299) {
    std::string message(kServerErrorPrefix);
    message.append(std::to_string(status)).append(" ");
    message.append(http_reason_phrase(status));
    return make_error(std::move(message));
  }
  // Copied because the response is already gone when the type is mapped.
  const std::string content_type(rss::visible_header(*response, "Content-Type").value_or(""));
  if (const auto length = known_length(*response); length && *length > kMaxDownloadBytes) {
    return error_text(kTooLarge);
  }
  KAVRI_TRY_ASSIGN(std::string body, read_body(*response));
  response.reset();  // the connection closes before the decode waits for a permit
  KAVRI_TRY_ASSIGN(const ImageKind kind, image_kind_from_content_type(content_type));
  KAVRI_TRY_ASSIGN(std::string png, run_decode_job(std::move(body), kind, services));

  // The lock was free meanwhile, so two calls for one address may both get here; the later
  // insertion takes over the address, and the earlier PNG stays under its own key until evicted.
  const auto key = services.store.with_contents(
      [&](ImageStoreContents& c) { return image_store_insert(c, source, std::move(png)); });
  if (!key) return error_text(kStoreUnavailable);
  return json_address(*key);
}

}  // namespace

Result<std::string> resolve_safe_media_asset(std::string_view url, const MediaServices& services) {
  try {
    return resolve(url, services);
  } catch (const std::exception&) {
    // Only an allocation can fail here; the image is dropped and nothing was stored.
    return error_text(kProcessingFailed);
  }
}

}  // namespace kavri::media
