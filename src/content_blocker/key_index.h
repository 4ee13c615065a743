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
    return slots_.capacity() * sizeof(uint64_t) + lists_.capacity() * sizeof(uint32_t);
  }

  // Calls f(rule) for each rule of `key` until f answers true; answers whether it did.
  template <typename F>
  bool find_first(uint32_t key, F&& f) const {
    if (slots_.empty()) return false;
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
      slot = (slot + 1) & mask_;
    }
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr uint32_t kSingle = 0x80000000u;
  size_t slot_of(uint32_t key) const {
    return static_cast<size_t>((key * 0x9E3779B1u) >> shift_) & mask_;
  }
  std::vector<uint64_t> slots_;
  std::vector<uint32_t> lists_;
  size_t mask_ = 0;
  unsigned shift_ = 0;
};

}  // namespace kavri::content_blocker
