#include "content_blocker/key_index.h"

#include <algorithm>

namespace kavri::content_blocker {

void KeyIndex::build(std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  slots_.clear();
  lists_.clear();
  if (pairs.empty()) return;
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t keys = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i == 0 || pairs[i].first != pairs[i - 1].first) ++keys;
  }
  size_t size = 16;
  unsigned bits = 4;
  while (size < keys + keys / 2) {
    size <<= 1;
    ++bits;
  }
  mask_ = size - 1;
  shift_ = 32 - bits;
  slots_.assign(size, static_cast<uint64_t>(kEmpty));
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
    size_t slot = slot_of(pairs[i].first);
    while (static_cast<uint32_t>(slots_[slot]) != kEmpty) slot = (slot + 1) & mask_;
    slots_[slot] = (static_cast<uint64_t>(pairs[i].first) << 32) | value;
    i = j;
  }
  lists_.shrink_to_fit();
  std::vector<std::pair<uint32_t, uint32_t>>().swap(pairs);
}

}  // namespace kavri::content_blocker
