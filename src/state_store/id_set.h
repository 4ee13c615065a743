// A set of ids that live elsewhere (views into a snapshot), for the checks that every id of a
// large library is unique and that references name a known id. One flat table, sized once for the
// ids expected, whose slots keep each id's hash: a lookup reads one slot, and the id's own text
// only when the hashes are equal. std::unordered_set allocates a node per id and follows two
// pointers per lookup; over a library far larger than the caches each of those is a wait for
// memory, so its cost per id grew with the library's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kavri::store {

class IdSet {
 public:
  explicit IdSet(std::size_t expected = 0);

  // False when ID was there already.
  bool insert(std::string_view id);
  bool contains(std::string_view id) const;
  std::size_t size() const { return size_; }
  // Asks for the slot where ID will be looked for, so that a caller going through many ids can
  // have the next ones' slots on the way while it works on this one.
  void prefetch(std::string_view id) const;

 private:
  struct Slot {
    std::uint64_t hash = 0;
    // Null for a free slot.
    const char* data = nullptr;
    std::size_t size = 0;
  };
  std::size_t find(std::string_view id, std::uint64_t hash) const;
  void grow();

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

}  // namespace kavri::store
