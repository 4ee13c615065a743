// The image proxy. The page never loads a remote image itself: for every image it asks
// resolve_safe_media_asset, which fetches the image through the checked GET, accepts only PNG,
// JPEG, GIF, WebP and ICO of bounded size, decodes it, scales it down to fit 2560 x 2560,
// re-encodes it as PNG and keeps the PNG in memory under a fresh key. The page then loads the
// image's kavri-media address, which serve_media_request (media_scheme.h) answers from the store.
// No byte of the remote file reaches the page, only PNG data that KAVRI itself encoded.
//
// Libraries and our own code: libpng, libjpeg-turbo, giflib and libwebp decode, libpng with zlib
// encodes. The ICO and DIB reader, the box-filter downscaler and the store are our own: no
// packaged library reads icons with the bounds checks hostile files need, and the downscale is
// an exact area average (see box_downscale.h).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "media/image_fetcher.h"
#include "media/image_job_permits.h"
#include "media/image_job_threads.h"
#include "media/image_store.h"
#include "url/public_address.h"

namespace kavri::media {

// What the command works with. The application owns one store, one limit of two image jobs and
// their decode threads, and hands them over with the public-address rules; tests pass their own.
struct MediaServices {
  ImageFetcher& fetcher;
  ImageStore& store;
  ImageJobPermits& permits;
  ImageJobRunner& jobs;
  const url::AddressPolicy& policy;
};

// The command {url}: answers the compact JSON text of the image's media address (a JSON string),
// or the one user text of the first failure. Runs on a task thread and blocks there; an address
// already in the store is answered without any network traffic.
Result<std::string> resolve_safe_media_asset(std::string_view url, const MediaServices& services);

}  // namespace kavri::media
