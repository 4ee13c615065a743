/*
 * Cuts the key out of a request address and answers with the PNG stored under it. The lock is held
 * for the lookup alone; the shared pointer it yields keeps the bytes alive while they are copied
 * into the body. Whatever yields no image, a caught exception included, ends in the same 404.
 */
#include "media/media_scheme.h"

namespace kavri::media {

std::string_view media_request_key(std::string_view request_uri) {
  std::string_view rest = request_uri;
  // A scheme is letters, digits, "+", "-" and "." before the first ":".
  const std::size_t colon = rest.find(':');
  // A "/", "?" or "#" before the colon means that the colon belongs to a path or query, so nothing
  // is cut: "/a:b" yields "a:b".
  if (colon != std::string_view::npos &&
      rest.substr(0, colon).find_first_of("/?#") == std::string_view::npos) {
    rest.remove_prefix(colon + 1);
    if (rest.starts_with("//")) {
      rest.remove_prefix(2);
      rest.remove_prefix(std::min(rest.find_first_of("/?#"), rest.size()));
    }
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()));
  return rest;
}

namespace {

MediaResponse not_found() {
  MediaResponse response;
  response.status = 404;
  response.headers = {{"Cache-Control", "no-store"}};
  return response;
}

}  // namespace

MediaResponse serve_media_request(std::string_view request_uri, ImageStore& store) try {
  const std::string_view key = media_request_key(request_uri);
  const auto png = store.with_contents(
      [&](const ImageStoreContents& contents) { return image_store_find(contents, key); });
  MediaResponse response;
  // The optional is empty for an unusable store, the pointer null for an unknown key.
  if (png && *png) {
    response.status = 200;
    response.headers = {{"Content-Type", "image/png"},
                        {"Cache-Control", "no-store"},
                        {"X-Content-Type-Options", "nosniff"}};
    response.body = **png;  // copied outside the lock
    return response;
  }
  return not_found();
} catch (const std::exception&) {
  return not_found();  // an image too large to copy just now is answered as missing
}

}  // namespace kavri::media
