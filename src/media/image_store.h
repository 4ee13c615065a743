// The in-memory store of processed images: at most 256 PNGs and 64 MiB of PNG data, the least
// recently requested dropped first. Nothing is written to disk; keys mean nothing after a
// restart.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kavri::media {

using StoredPng = std::shared_ptr<const std::string>;

// What the store's lock guards. The functions below expect the caller to hold it.
struct ImageStoreContents {
  std::deque<std::string> recency;  // least recently used at the front
  std::unordered_map<std::string, std::string> keys_by_source;
  std::unordered_map<std::string, StoredPng> images_by_key;
  std::uint64_t total_bytes = 0;  // PNG lengths only; saturating
  std::uint64_t next_key = 1;     // the first key of a run is 0000000000000001
};

// The key stored for the source address, made the most recently used; nothing on a miss.
std::optional<std::string> image_store_get(ImageStoreContents& store, std::string_view source);

// Evicts from the front until the PNG fits (at most 256 images, at most 64 MiB), draws a new
// key and stores the PNG under it; the source then leads to the new key. Always inserts, even
// when the PNG alone passes the byte limit.
std::string image_store_insert(ImageStoreContents& store, std::string source, std::string png);

// The PNG stored under the key, without touching the recency order.
StoredPng image_store_find(const ImageStoreContents& store, std::string_view key);

// The store and its lock. Once an operation failed half-way (it threw while holding the lock),
// the contents may be inconsistent and the store stays unusable for the rest of the run.
class ImageStore {
 public:
  // Runs fn(contents) under the lock; nothing when the store is unusable or fn threw.
  template <typename Fn>
  auto with_contents(Fn&& fn) -> std::optional<decltype(fn(std::declval<ImageStoreContents&>()))> {
    std::lock_guard lock(mutex_);
    if (unusable_) return std::nullopt;
    try {
      return fn(contents_);
    } catch (...) {
      unusable_ = true;
      return std::nullopt;
    }
  }

 private:
  std::mutex mutex_;
  bool unusable_ = false;
  ImageStoreContents contents_;
};

}  // namespace kavri::media
