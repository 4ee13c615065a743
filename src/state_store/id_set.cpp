#include "state_store/id_set.h"

#include <cstring>
#include <functional>

namespace kavri::store {
namespace {

std::uint64_t hash_of(std::string_view id) { return std::hash<std::string_view>()(id); }

// A free slot is told by its null text; an empty id still needs a text to point at.
const char* text_of(std::string_view id) { return id.data() != nullptr ? id.data() : ""; }

}  // namespace

IdSet::IdSet(std::size_t expected) {
  // At most half full: linear probing then finds an id or a free slot within a few slots.
  std::size_t capacity = 16;
  while (capacity < 2 * expected) capacity *= 2;
  slots_.resize(capacity);
  mask_ = capacity - 1;
}

std::size_t IdSet::find(std::string_view id, std::uint64_t hash) const {
  std::size_t i = hash & mask_;
  for (;;) {
    const Slot& slot = slots_[i];
    if (slot.data == nullptr) return i;
    if (slot.hash == hash && slot.size == id.size() &&
        std::memcmp(slot.data, id.data(), id.size()) == 0) {
      return i;
    }
    i = (i + 1) & mask_;
  }
}

bool IdSet::insert(std::string_view id) {
  if (2 * (size_ + 1) > slots_.size()) grow();
  const std::uint64_t hash = hash_of(id);
  Slot& slot = slots_[find(id, hash)];
  if (slot.data != nullptr) return false;
  slot = Slot{hash, text_of(id), id.size()};
  ++size_;
  return true;
}

bool IdSet::contains(std::string_view id) const {
  return slots_[find(id, hash_of(id))].data != nullptr;
}

void IdSet::prefetch(std::string_view id) const {
  __builtin_prefetch(&slots_[hash_of(id) & mask_]);
}

void IdSet::grow() {
  std::vector<Slot> old(2 * slots_.size());
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.data == nullptr) continue;
    std::size_t i = slot.hash & mask_;
    while (slots_[i].data != nullptr) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
}

}  // namespace kavri::store
