/*
 * Builds an open-addressing table from key and value pairs, with a bit filter that can rule out
 * absent keys first. Sorting groups equal keys; a lone value is stored in its slot, while several
 * go to a shared list behind their count.
 */
#include "content_blocker/key_index.h"

#include <algorithm>

namespace kavri::content_blocker {

void KeyIndex::build(std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  slots_.clear();
  lists_.clear();
  filter_.clear();
  if (pairs.empty()) return;
  // Stable, so values under one key keep their input order.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t keys = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i == 0 || pairs[i].first != pairs[i - 1].first) ++keys;
  }
  // A load of about 0.7: lookups of absent keys mostly stop at the filter below.
  size_ = keys + keys * 3 / 7 + 1;
  // 70 keys give 101 slots. At least one slot stays empty, which ends the probing.
  slots_.assign(size_, static_cast<uint64_t>(kEmpty));
  // At least 64 bits and eight per key: 70 keys take 1024.
  unsigned filter_bits = 6;
  while ((size_t{1} << filter_bits) < keys * 8) ++filter_bits;
  filter_shift_ = 64 - filter_bits;
  filter_.assign((size_t{1} << filter_bits) / 64, 0);
  for (size_t i = 0; i < pairs.size();) {
    size_t j = i;
    while (j < pairs.size() && pairs[j].first == pairs[i].first) ++j;
    uint32_t value;
    if (j - i == 1) {
      value = pairs[i].second | kSingle;
    } else {
      value = static_cast<uint32_t>(lists_.size());
      lists_.push_back(static_cast<uint32_t>(j - i));
      for (size_t k = i; k < j; ++k) lists_.push_back(pairs[k].second);
    }
    uint64_t bit = (static_cast<uint64_t>(pairs[i].first) * 0x9E3779B97F4A7C15ULL) >> filter_shift_;
    filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
    size_t slot = slot_of(pairs[i].first);
    while (static_cast<uint32_t>(slots_[slot]) != kEmpty) {
      if (++slot == size_) slot = 0;
    }
    slots_[slot] = (static_cast<uint64_t>(pairs[i].first) << 32) | value;
    i = j;
  }
  lists_.shrink_to_fit();
  // Swapping releases the caller's memory, which clear() would keep.
  std::vector<std::pair<uint32_t, uint32_t>>().swap(pairs);
}

}  // namespace kavri::content_blocker
