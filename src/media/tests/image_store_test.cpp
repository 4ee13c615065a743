/*
 * Exercises eviction, key numbering and serving of stored images. The first tests call the store
 * functions on a local ImageStoreContents, which no other thread sees, so they need no lock; the
 * later ones go through ImageStore and the scheme handler. A fresh store numbers its keys from 1,
 * which lets the tests write keys as literals. A lookup by source reorders the images, so some get
 * calls are setup as much as checks.
 */
#include "media/image_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "media/media_address.h"
#include "media/media_limits.h"
#include "media/media_scheme.h"

namespace kavri::media {
namespace {

std::string source(int i) { return "https://images.example/" + std::to_string(i) + ".png"; }

TEST(ImageStore, DrawsKeysFromOneAndReusesNone) {
  ImageStoreContents store;
  EXPECT_EQ(image_store_insert(store, source(1), "a"), "0000000000000001");
  for (int i = 2; i < 10; ++i) image_store_insert(store, source(i), "b");
  // Sources 1 to 9 took keys 1 to 9, so the tenth shows that keys are hexadecimal.
  EXPECT_EQ(image_store_insert(store, source(10), "c"), "000000000000000a");
  EXPECT_EQ(format_media_key(0xfedcba9876543210), "fedcba9876543210");
  EXPECT_EQ(media_address("0000000000000001"), "kavri-media://localhost/0000000000000001");
}

TEST(ImageStore, AHitMakesTheImageMostRecentlyUsed) {
  ImageStoreContents store;
  for (int i = 1; i <= 3; ++i) image_store_insert(store, source(i), "png");
  EXPECT_EQ(image_store_get(store, source(1)), "0000000000000001");
  EXPECT_EQ(store.recency,
            (std::deque<std::string>{"0000000000000002", "0000000000000003", "0000000000000001"}));
  // A miss adds nothing to the recency list, which stays at three keys.
  EXPECT_EQ(image_store_get(store, source(9)), std::nullopt);
  EXPECT_EQ(store.recency.size(), 3u);
}

TEST(ImageStore, EvictsTheLeastRecentlyUsedAtThe257thImage) {
  ImageStoreContents store;
  for (int i = 1; i <= 256; ++i) image_store_insert(store, source(i), "png");
  ASSERT_TRUE(image_store_get(store, source(1)));  // now the second oldest is the front
  image_store_insert(store, source(257), "png");
  EXPECT_EQ(store.images_by_key.size(), 256u);
  EXPECT_TRUE(image_store_get(store, source(1)));
  EXPECT_FALSE(image_store_get(store, source(2)));
  EXPECT_EQ(image_store_find(store, "0000000000000002"), nullptr);
  // 257 sources went in; eviction must drop the source's entry along with its image, or this map
  // would outgrow the images.
  EXPECT_EQ(store.keys_by_source.size(), 256u);
}

TEST(ImageStore, PushesOutTheOldestUntilTheBytesFit) {
  ImageStoreContents store;
  const std::string ten_mib(10 << 20, 'x');
  for (int i = 1; i <= 6; ++i) image_store_insert(store, source(i), ten_mib);
  EXPECT_EQ(store.total_bytes, 60u << 20);
  image_store_insert(store, source(7), std::string(14 << 20, 'y'));  // 74 MiB: drop one
  EXPECT_EQ(store.images_by_key.size(), 6u);
  // Dropping one image leaves 50 MiB, and 14 more make exactly 64 MiB: the limit itself still
  // fits, so source 2 survives.
  EXPECT_EQ(store.total_bytes, 64u << 20);
  EXPECT_FALSE(image_store_get(store, source(1)));
  EXPECT_TRUE(image_store_get(store, source(2)));
  // An image larger than the whole budget empties the store and is still kept.
  image_store_insert(store, source(8), std::string(kStoreMaxBytes + 1, 'z'));
  EXPECT_EQ(store.images_by_key.size(), 1u);
  EXPECT_EQ(store.total_bytes, kStoreMaxBytes + 1);
  EXPECT_TRUE(image_store_get(store, source(8)));
}

TEST(ImageStore, ASourceStoredTwiceLeadsToTheNewKeyAndKeepsTheOldImage) {
  ImageStoreContents store;
  const std::string first = image_store_insert(store, source(1), "old");
  const std::string second = image_store_insert(store, source(1), "new");
  EXPECT_EQ(image_store_get(store, source(1)), second);
  EXPECT_EQ(*image_store_find(store, first), "old");
  // Evicting the old key leaves the source with its new key.
  for (int i = 2; i <= 255; ++i) image_store_insert(store, source(i), "png");
  // Source 1 holds keys 1 and 2, and the 254 sources after it fill the store to 256 images. This
  // insert therefore evicts key 1, still at the front because image_store_find does not reorder.
  image_store_insert(store, source(300), "png");
  EXPECT_EQ(image_store_find(store, first), nullptr);
  // Eviction may remove a source's entry only while it still names the evicted key; here it
  // already names key 2.
  EXPECT_EQ(image_store_get(store, source(1)), second);
}

TEST(ImageStore, BecomesUnusableAfterAnOperationFailedHalfWay) {
  ImageStore store;
  const auto key = store.with_contents(
      [](ImageStoreContents& c) { return image_store_insert(c, source(1), "png"); });
  ASSERT_EQ(key, "0000000000000001");
  // The lambda needs a return type other than void, since with_contents wraps its result in
  // std::optional.
  const auto failed = store.with_contents(
      [](ImageStoreContents&) -> int { throw std::runtime_error("failed in the middle"); });
  EXPECT_FALSE(failed);
  // The outer optional is tested here: it is empty because the lambda never ran, whereas a plain
  // miss would give a filled outer optional holding an empty one.
  EXPECT_FALSE(
      store.with_contents([](ImageStoreContents& c) { return image_store_get(c, source(1)); }));
  EXPECT_EQ(serve_media_request("kavri-media://localhost/0000000000000001", store).status, 404);
}

TEST(MediaScheme, AnswersAStoredKeyWithTheThreeHeaders) {
  ImageStore store;
  store.with_contents(
      [](ImageStoreContents& c) { return image_store_insert(c, source(1), "PNG!"); });
  // All these forms reduce to the same key once the authority, leading slashes, query and fragment
  // are gone.
  for (const char* address :
       {"kavri-media://localhost/0000000000000001", "kavri-media://localhost//0000000000000001",
        "kavri-media://localhost///0000000000000001?size=2", "kavri-media:/0000000000000001",
        "kavri-media:///0000000000000001", "/0000000000000001",
        "kavri-media://localhost/0000000000000001#x"}) {
    SCOPED_TRACE(address);
    const MediaResponse response = serve_media_request(address, store);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers, (std::vector<std::pair<std::string, std::string>>{
                                    {"Content-Type", "image/png"},
                                    {"Cache-Control", "no-store"},
                                    {"X-Content-Type-Options", "nosniff"}}));
    EXPECT_EQ(response.body, "PNG!");
  }
  // Serving does not touch the recency order.
  store.with_contents([](ImageStoreContents& c) { return image_store_insert(c, source(2), "2"); });
  serve_media_request("kavri-media://localhost/0000000000000001", store);
  const auto front = store.with_contents([](ImageStoreContents& c) { return c.recency.front(); });
  // Key 1 was inserted first; had serving it counted as a use, key 2 would be at the front.
  EXPECT_EQ(front, "0000000000000001");
}

TEST(MediaScheme, AnswersAnyOtherKeyWith404AndNoBody) {
  ImageStore store;
  store.with_contents(
      [](ImageStoreContents& c) { return image_store_insert(c, source(1), "PNG!"); });
  // The whole remaining path is the key: a trailing slash or an "x/" segment makes it a different
  // one, and "%30" is not decoded to "0", which would have produced the stored key.
  for (const char* address :
       {"kavri-media://localhost/0000000000000001/", "kavri-media://localhost/000000000000000A",
        "kavri-media://localhost/0000000000000002", "kavri-media://localhost/",
        "kavri-media://localhost", "kavri-media://localhost/%30000000000000001",
        "kavri-media://localhost/x/0000000000000001", ""}) {
    SCOPED_TRACE(address);
    const MediaResponse response = serve_media_request(address, store);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Cache-Control", "no-store"}}));
    EXPECT_TRUE(response.body.empty());
  }
}

}  // namespace
}  // namespace kavri::media
