// A read-only map from 32-bit keys to lists of rule numbers, stored as one open-addressing table
// of 8-byte slots and one flat array: most keys name a single rule, which then sits in its slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kavri::content_blocker {

class KeyIndex {
 public:
  // `pairs` (key, rule) is consumed; rules of one key keep their order.
  void build(std::vector<std::pair<uint32_t, uint32_t>>& pairs);

  bool empty() const { return slots_.empty(); }
  size_t memory_bytes() const {
    return (slots_.capacity() + filter_.capacity()) * sizeof(uint64_t) +
           lists_.capacity() * sizeof(uint32_t);
  }

  // Calls f(rule) for each rule of `key` until f answers true; answers whether it did.
  template <typename F>
  bool find_first(uint32_t key, F&& f) const {
    if (slots_.empty() || !maybe_present(key)) return false;
    size_t slot = slot_of(key);
    while (true) {
      uint64_t entry = slots_[slot];
      uint32_t value = static_cast<uint32_t>(entry);
      if (value == kEmpty) return false;
      if (static_cast<uint32_t>(entry >> 32) == key) {
        if (value & kSingle) return f(value & ~kSingle);
        uint32_t count = lists_[value];
        for (uint32_t i = 1; i <= count; ++i) {
          if (f(lists_[value + i])) return true;
        }
        return false;
      }
      if (++slot == size_) slot = 0;
    }
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr uint32_t kSingle = 0x80000000u;
  // One bit per key in a table eight to sixteen times larger than the key count: small enough to
  // stay in the processor's cache, so the many keys of an address that name no rule cost no memory
  // trip.
  bool maybe_present(uint32_t key) const {
    uint64_t bit = (static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> filter_shift_;
    return (filter_[bit >> 6] >> (bit & 63)) & 1;
  }
  size_t slot_of(uint32_t key) const {
    return static_cast<size_t>((static_cast<uint64_t>(key * 0x9E3779B1u) * size_) >> 32);
  }
  std::vector<uint64_t> slots_;
  std::vector<uint32_t> lists_;
  std::vector<uint64_t> filter_;
  unsigned filter_shift_ = 63;
  size_t size_ = 0;
};

}  // namespace kavri::content_blocker
