#include "media/resolve_safe_media_asset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/ascii.h"
#include "media/media_limits.h"
#include "media/media_scheme.h"
#include "media/tests/test_images.h"
#include "url/public_address.h"

namespace kavri::media {
namespace {

// A response whose body hands out its chunks, or fails at the given chunk; every read is
// counted.
class FakeResponse final : public rss::CheckedResponse {
 public:
  FakeResponse(int status, std::vector<std::pair<std::string, std::string>> headers,
               std::vector<std::string> chunks, std::atomic<int>* reads, int fail_at,
               url::Url final_url)
      : status_(status),
        headers_(std::move(headers)),
        chunks_(std::move(chunks)),
        reads_(reads),
        fail_at_(fail_at),
        final_url_(std::move(final_url)) {}
  int status() const override { return status_; }
  const url::Url& final_url() const override { return final_url_; }
  std::optional<std::string_view> header(std::string_view name) const override {
    for (const auto& [key, value] : headers_) {
      if (ascii_lower(key) == ascii_lower(name)) return std::string_view(value);
    }
    return std::nullopt;
  }
  Result<std::optional<std::string>> read_chunk() override {
    ++*reads_;
    const int index = next_++;
    if (index == fail_at_) return make_error("connection reset by peer");
    if (index >= static_cast<int>(chunks_.size())) return std::optional<std::string>();
    return std::optional<std::string>(chunks_[index]);
  }

 private:
  int status_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::vector<std::string> chunks_;
  std::atomic<int>* reads_;
  int fail_at_;
  url::Url final_url_;
  int next_ = 0;
};

// Answers every request with a canned response, counting requests and chunk reads.
class FakeFetcher final : public ImageFetcher {
 public:
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", "image/png"}};
  std::vector<std::string> chunks;
  int fail_at = -1;
  std::optional<std::string> refusal;
  std::atomic<int> sends{0};
  std::atomic<int> reads{0};
  std::string last_url;
  std::function<void()> on_send;

  Result<std::unique_ptr<rss::CheckedResponse>> send(const rss::CheckedRequest& request) override {
    ++sends;
    last_url = request.url.href();
    EXPECT_EQ(request.accept, "image/png,image/jpeg,image/gif,image/webp;q=0.9,*/*;q=0.1");
    EXPECT_EQ(request.timeout, std::chrono::seconds(20));
    EXPECT_EQ(request.timeout_message, "Загрузка изображения заняла слишком много времени.");
    EXPECT_EQ(request.failure_context, "Не удалось загрузить изображение");
    EXPECT_TRUE(request.force);
    EXPECT_TRUE(request.etag.empty() && request.last_modified.empty());
    if (on_send) on_send();
    if (refusal) return make_error(*refusal);
    return std::unique_ptr<rss::CheckedResponse>(
        std::make_unique<FakeResponse>(status, headers, chunks, &reads, fail_at, request.url));
  }
};

std::string small_png(std::uint8_t shade = 9) {
  DecodedImage image = test_images::pattern_image(6, 4, PixelLayout::kRgb, 8);
  image.pixels[0] = shade;
  return test_images::make_png(image);
}

struct Harness {
  FakeFetcher fetcher;
  ImageStore store;
  ImageJobPermits permits{2};
  ImageJobThreads jobs{2};
  MediaServices services{fetcher, store, permits, jobs, url::public_address_policy()};

  Harness() { fetcher.chunks = {small_png()}; }
  Result<std::string> run(std::string_view url) { return resolve_safe_media_asset(url, services); }
};

void expect_error(const Result<std::string>& result, std::string_view message) {
  ASSERT_FALSE(result.ok()) << *result;
  EXPECT_EQ(result.error().message, message);
}

TEST(ResolveSafeMediaAsset, StoresTheImageAndAnswersItsMediaAddress) {
  Harness h;
  const auto first = h.run("  https://Images.Example/a.png\t");
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(*first, "\"kavri-media://localhost/0000000000000001\"");
  EXPECT_EQ(h.fetcher.last_url, "https://images.example/a.png");
  const MediaResponse served =
      serve_media_request("kavri-media://localhost/0000000000000001", h.store);
  ASSERT_EQ(served.status, 200);
  const auto decoded = decode_png(test_images::as_bytes(served.body));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->width, 6u);

  // The same address again: the same answer, no second download, now the most recent.
  ASSERT_TRUE(h.run("https://images.example/b.png").ok());
  EXPECT_EQ(*h.run("https://images.example/a.png"), *first);
  EXPECT_EQ(h.fetcher.sends, 2);
  const auto recency = h.store.with_contents([](ImageStoreContents& c) { return c.recency; });
  EXPECT_EQ(recency->back(), "0000000000000001");
}

TEST(ResolveSafeMediaAsset, ChecksTheAddressBeforeAnyRequest) {
  Harness h;
  const std::string base = "https://images.example/";
  const std::string exact = base + std::string(kMaxAddressBytes - base.size(), 'a');
  EXPECT_TRUE(h.run(exact).ok());
  expect_error(h.run(exact + "a"), "Адрес изображения слишком длинный.");
  expect_error(h.run(std::string(kMaxAddressBytes - 4, ' ') + "https://a.example/x"),
               "Адрес изображения слишком длинный.");
  expect_error(h.run("not a url"), "Адрес изображения некорректен.");
  expect_error(h.run("https://images.example/\xff.png"), "Адрес изображения некорректен.");
  // Unicode white space around the address is trimmed, not only ASCII.
  EXPECT_TRUE(h.run("\u3000https://images.example/a.png\u00a0").ok());
  expect_error(h.run("/relative.png"), "Адрес изображения некорректен.");
  expect_error(h.run("ftp://images.example/a.png"), url::kOnlyHttpMessage);
  expect_error(h.run("https://user:secret@images.example/a.png"), url::kCredentialsMessage);
  expect_error(h.run("http://127.0.0.2/a.png"), url::kLocalAddressMessage);
  EXPECT_EQ(h.fetcher.sends, 2);  // the two addresses that passed
}

TEST(ResolveSafeMediaAsset, ReportsFailedRequestsAndServerErrors) {
  Harness h;
  h.fetcher.refusal = "Доменное имя ведёт на локальный или служебный адрес и было заблокировано.";
  expect_error(h.run("https://images.example/a.png"), *h.fetcher.refusal);
  h.fetcher.refusal.reset();
  const struct {
    int status;
    const char* message;
  } statuses[] = {
      {404, "Сервер вернул ошибку при загрузке изображения: 404 Not Found"},
      {304, "Сервер вернул ошибку при загрузке изображения: 304 Not Modified"},
      {500, "Сервер вернул ошибку при загрузке изображения: 500 Internal Server Error"},
      {199, "Сервер вернул ошибку при загрузке изображения: 199 <unknown status code>"},
      {300, "Сервер вернул ошибку при загрузке изображения: 300 Multiple Choices"},
  };
  for (const auto& c : statuses) {
    h.fetcher.status = c.status;
    expect_error(h.run("https://images.example/a.png"), c.message);
  }
  h.fetcher.status = 203;
  EXPECT_TRUE(h.run("https://images.example/a.png").ok());
  // Nothing was stored for the failures: the address is fetched afresh each time.
  EXPECT_EQ(h.fetcher.sends, 7);
}

TEST(ResolveSafeMediaAsset, JudgesTheTypeOnlyAfterReadingTheBody) {
  Harness h;
  h.fetcher.headers = {{"content-type", "IMAGE/PNG; charset=binary"}};
  EXPECT_TRUE(h.run("https://images.example/1.png").ok());
  for (const auto& headers : std::vector<std::vector<std::pair<std::string, std::string>>>{
           {{"Content-Type", "image/jpg"}},
           {{"Content-Type", "image/svg+xml"}},
           {{"Content-Type", "image/png\x01"}},  // not plain visible text: judged as empty
           {}}) {
    h.fetcher.headers = headers;
    h.fetcher.reads = 0;
    expect_error(h.run("https://images.example/2.png"),
                 "Сервер вернул неподдерживаемый тип изображения.");
    EXPECT_EQ(h.fetcher.reads, 2);  // the chunk and the end
  }
  // A declared length over the limit is reported first, without reading the body.
  h.fetcher.headers = {{"Content-Length", std::to_string(kMaxDownloadBytes + 1)}};
  h.fetcher.reads = 0;
  expect_error(h.run("https://images.example/3.png"), kTooLarge);
  EXPECT_EQ(h.fetcher.reads, 0);
  // A content-encoded body's length is not known in advance: it is read, then judged.
  h.fetcher.headers = {{"Content-Length", std::to_string(kMaxDownloadBytes + 1)},
                       {"Content-Encoding", "gzip"}};
  expect_error(h.run("https://images.example/4.png"),
               "Сервер вернул неподдерживаемый тип изображения.");
  EXPECT_EQ(h.fetcher.reads, 2);
}

TEST(ResolveSafeMediaAsset, BoundsTheDownload) {
  Harness h;
  // Exactly the limit, declared and received, passes the size checks (and fails as a PNG).
  h.fetcher.headers.emplace_back("Content-Length", std::to_string(kMaxDownloadBytes));
  h.fetcher.chunks = {std::string(kMaxDownloadBytes / 2, 'x'),
                      std::string(kMaxDownloadBytes / 2, 'x')};
  expect_error(h.run("https://images.example/a.png"), kCorrupt);
  // Undeclared, the download stops at the chunk that would pass it.
  h.fetcher.headers.pop_back();
  h.fetcher.chunks = {std::string(kMaxDownloadBytes, 'x'), "x", "never read"};
  h.fetcher.reads = 0;
  expect_error(h.run("https://images.example/b.png"), kTooLarge);
  EXPECT_EQ(h.fetcher.reads, 2);
  // A failed read carries the client's description.
  h.fetcher.chunks = {"abc", "def"};
  h.fetcher.fail_at = 1;
  expect_error(h.run("https://images.example/c.png"),
               "Не удалось загрузить изображение: connection reset by peer");
}

TEST(ResolveSafeMediaAsset, DecodesByTheServedTypeOnly) {
  Harness h;
  h.fetcher.headers = {{"Content-Type", "image/jpeg"}};
  expect_error(h.run("https://images.example/a.png"),
               "Изображение повреждено или имеет неподдерживаемый формат.");
}

class ThrowingJobs final : public ImageJobRunner {
 public:
  std::optional<Result<std::string>> run_and_wait(ImageJob) override { return std::nullopt; }
};

TEST(ResolveSafeMediaAsset, ReportsUnavailableJobsAndStore) {
  Harness h;
  ImageJobPermits one(1);
  ThrowingJobs throwing;
  MediaServices broken{h.fetcher, h.store, one, throwing, url::public_address_policy()};
  expect_error(resolve_safe_media_asset("https://images.example/a.png", broken),
               "Не удалось безопасно обработать изображение.");
  // The permit came back: the next command gets it.
  EXPECT_TRUE(one.acquire().has_value());
  one.close();
  expect_error(resolve_safe_media_asset("https://images.example/a.png", broken),
               "Обработчик изображений недоступен.");

  ASSERT_TRUE(h.run("https://images.example/kept.png").ok());
  h.store.with_contents([](ImageStoreContents&) -> int { throw std::bad_alloc(); });
  const int sends = h.fetcher.sends;
  expect_error(h.run("https://images.example/kept.png"), "Кэш изображений недоступен.");
  expect_error(h.run("https://images.example/new.png"), "Кэш изображений недоступен.");
  EXPECT_EQ(h.fetcher.sends, sends);
}

TEST(ResolveSafeMediaAsset, DownloadsWithoutAPermitAndDecodesAtMostTwoAtOnce) {
  Harness h;
  // Both permits are held elsewhere: the command still downloads, then waits to decode.
  auto first = h.permits.acquire();
  auto second = h.permits.acquire();
  std::mutex mutex;
  std::condition_variable sent;
  bool fetched = false;
  h.fetcher.on_send = [&] {
    std::lock_guard lock(mutex);
    fetched = true;
    sent.notify_all();
  };
  std::optional<Result<std::string>> answer;
  std::thread command([&] { answer = h.run("https://images.example/a.png"); });
  {
    std::unique_lock lock(mutex);
    sent.wait(lock, [&] { return fetched; });
  }
  first->release();
  command.join();
  ASSERT_TRUE(answer->ok());
  second->release();
  h.fetcher.on_send = nullptr;

  // Many commands at once never run more than two jobs.
  class CountingJobs final : public ImageJobRunner {
   public:
    explicit CountingJobs(ImageJobRunner& inner) : inner_(inner) {}
    std::optional<Result<std::string>> run_and_wait(ImageJob job) override {
      const int now = ++running_;
      int seen = most_.load();
      while (now > seen && !most_.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      auto result = inner_.run_and_wait(std::move(job));
      --running_;
      return result;
    }
    std::atomic<int> running_{0}, most_{0};

   private:
    ImageJobRunner& inner_;
  } counting(h.jobs);
  MediaServices services{h.fetcher, h.store, h.permits, counting, url::public_address_policy()};
  std::vector<std::thread> commands;
  std::atomic<int> succeeded{0};
  for (int i = 0; i < 6; ++i) {
    commands.emplace_back([&, i] {
      if (resolve_safe_media_asset("https://images.example/" + std::to_string(i), services).ok()) {
        ++succeeded;
      }
    });
  }
  for (std::thread& t : commands) t.join();
  EXPECT_EQ(succeeded, 6);
  EXPECT_LE(counting.most_, 2);
}

}  // namespace
}  // namespace kavri::media
