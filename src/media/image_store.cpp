/*
 * Keeps PNGs in linked containers: a source address leads to a key, the key to the bytes, and the
 * deque orders the keys for eviction. A key in the deque also has an entry in images_by_key, so
 * insertion and eviction change both together with total_bytes. Keys come from a counter, not from
 * the address or the content.
 */
#include "media/image_store.h"

#include <algorithm>
#include <limits>

#include "media/media_address.h"
#include "media/media_limits.h"

namespace kavri::media {
namespace {

// Compares with max - b, which cannot wrap, instead of testing a sum that may already have
// wrapped.
std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

void evict_front(ImageStoreContents& store) {
  const std::string key = std::move(store.recency.front());
  store.recency.pop_front();
  if (const auto image = store.images_by_key.find(key); image != store.images_by_key.end()) {
    const std::uint64_t length = image->second->size();
    store.total_bytes = store.total_bytes > length ? store.total_bytes - length : 0;
    store.images_by_key.erase(image);
  }
  // Drops the addresses that still lead to this key; one stored again since then points at a newer
  // key and stays.
  std::erase_if(store.keys_by_source, [&](const auto& entry) { return entry.second == key; });
}

}  // namespace

std::optional<std::string> image_store_get(ImageStoreContents& store, std::string_view source) {
  const auto found = store.keys_by_source.find(std::string(source));
  if (found == store.keys_by_source.end()) return std::nullopt;
  const std::string key = found->second;
  std::erase(store.recency, key);
  store.recency.push_back(key);
  return key;
}

std::string image_store_insert(ImageStoreContents& store, std::string source, std::string png) {
  const std::uint64_t length = png.size();
  // An empty deque ends the loop, so a PNG over the byte limit goes in once everything else has
  // been evicted.
  while (!store.recency.empty() && (add_saturating(store.total_bytes, length) > kStoreMaxBytes ||
                                    store.images_by_key.size() >= kStoreMaxImages)) {
    evict_front(store);
  }
  std::string key = format_media_key(store.next_key++);
  store.total_bytes = add_saturating(store.total_bytes, length);
  store.keys_by_source[std::move(source)] = key;
  store.images_by_key[key] = std::make_shared<const std::string>(std::move(png));
  store.recency.push_back(key);
  return key;
}

// The returned pointer shares ownership, so the bytes outlast a later eviction.
StoredPng image_store_find(const ImageStoreContents& store, std::string_view key) {
  const auto found = store.images_by_key.find(std::string(key));
  return found == store.images_by_key.end() ? nullptr : found->second;
}

}  // namespace kavri::media
