// The image command over the real checked GET, against a loopback server reached through an
// injected resolver.
#include <gtest/gtest.h>

#include "media/media_scheme.h"
#include "media/resolve_safe_media_asset.h"
#include "media/tests/test_images.h"
#include "rss/testing/content_coding.h"
#include "rss/testing/network_fixture.h"

namespace kavri::media {
namespace {

using rss::testing::HttpRequest;
using rss::testing::HttpResponse;

std::string png_body() {
  return test_images::make_png(test_images::pattern_image(30, 20, PixelLayout::kRgba, 8));
}

HttpResponse serve(const HttpRequest& request) {
  if (request.target == "/a.png")
    return HttpResponse(200, {{"Content-Type", "image/png"}}, png_body());
  if (request.target == "/moved") return HttpResponse(302, {{"Location", "/a.png"}});
  if (request.target == "/to-private") {
    return HttpResponse(301, {{"Location", "http://127.0.0.2/a.png"}});
  }
  if (request.target == "/huge-declared") {
    return HttpResponse(200, {{"Content-Type", "image/png"}},
                        std::string(kMaxDownloadBytes + 1, 'x'));
  }
  if (request.target == "/huge-chunked") {
    HttpResponse response(200, {{"Content-Type", "image/png"}},
                          std::string(kMaxDownloadBytes + 1, 'x'));
    response.chunked = true;
    return response;
  }
  // /inflates/CODING: 100 MB once decoded, past the limit and past what libcurl holds for a
  // paused transfer.
  if (request.target.rfind("/inflates/", 0) == 0) {
    const std::string coding = request.target.substr(10);
    return HttpResponse(200, {{"Content-Type", "image/png"}, {"Content-Encoding", coding}},
                        rss::testing::encoded_spaces(coding, 100'000'000));
  }
  return HttpResponse(404, {{"Content-Type", "text/plain"}}, "missing");
}

struct OverHttp {
  rss::testing::NetworkFixture network{serve};
  CheckedImageFetcher fetcher{network.access()};
  ImageStore store;
  ImageJobPermits permits{2};
  ImageJobThreads jobs{2};
  MediaServices services{fetcher, store, permits, jobs, network.policy};
  Result<std::string> run(const std::string& path) {
    return resolve_safe_media_asset(network.url(path), services);
  }
};

TEST(ResolveOverHttp, FetchesOnceStoresAndServesThePng) {
  OverHttp h;
  const auto answer = h.run("/a.png");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(*answer, "\"kavri-media://localhost/0000000000000001\"");
  EXPECT_EQ(*h.run("/a.png"), *answer);
  const auto requests = h.network.server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(*requests[0].header("Accept"),
            "image/png,image/jpeg,image/gif,image/webp;q=0.9,*/*;q=0.1");
  EXPECT_EQ(requests[0].header("If-None-Match"), nullptr);
  const MediaResponse served =
      serve_media_request("kavri-media://localhost/0000000000000001", h.store);
  ASSERT_EQ(served.status, 200);
  const auto decoded = decode_png(test_images::as_bytes(served.body));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->width, 30u);
  EXPECT_EQ(decoded->layout, PixelLayout::kRgba);
}

TEST(ResolveOverHttp, FollowsRedirectsAndRefusesWhatTheChecksRefuse) {
  OverHttp h;
  EXPECT_TRUE(h.run("/moved").ok());
  const auto refused = h.run("/to-private");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Локальные и служебные адреса не поддерживаются.");
  const auto missing = h.run("/nothing.png");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message,
            "Сервер вернул ошибку при загрузке изображения: 404 Not Found");
}

TEST(ResolveOverHttp, RefusesBodiesOverTheLimitDeclaredOrNot) {
  OverHttp h;
  for (const char* path : {"/huge-declared", "/huge-chunked"}) {
    const auto result = h.run(path);
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error().message, "Размер изображения превышает безопасный предел.") << path;
  }
  // An encoded body is counted as it is decoded.
  for (const std::string_view coding : rss::testing::kContentCodings) {
    const auto result = h.run("/inflates/" + std::string(coding));
    ASSERT_FALSE(result.ok()) << coding;
    EXPECT_EQ(result.error().message, "Размер изображения превышает безопасный предел.") << coding;
  }
}

}  // namespace
}  // namespace kavri::media
