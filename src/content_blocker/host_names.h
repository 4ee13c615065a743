// Host names as the filter engine sees them: their ASCII form, their registrable domain (libpsl,
// with the public-suffix list the system ships) and the hashes the rule indexes are keyed by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavri::content_blocker {

// ASCII lower-casing into `out` (replaced); bytes beyond ASCII are kept as they are.
void ascii_lower(std::string_view text, std::string& out);
void ascii_lower_in_place(char* text, size_t length);

inline bool is_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The lower-case ASCII (punycode) form of a host name; empty when ICU refuses it.
std::string host_to_ascii(std::string_view host);

// The registrable domain of `host` (lower-case ASCII): the public suffix and one label more; the
// host itself when it is an address literal, a public suffix or unknown to the list.
std::string_view registrable_domain(std::string_view host);

// registrable_domain through a small per-thread cache: libpsl normalises every label it is asked
// about, which costs far more than a whole rule lookup.
std::string_view cached_registrable_domain(std::string_view host);

// Length of the public suffix at the end of `host` (0 for address literals).
size_t public_suffix_length(std::string_view host);

bool is_ip_literal(std::string_view host);

// Hash of a domain name, computed from its last byte to its first so that the hashes of every
// label-boundary suffix of a host come out of one pass (see for_each_suffix_hash).
constexpr uint64_t kDomainHashSeed = 0xcbf29ce484222325ULL;
constexpr uint64_t kEntityHashSeed = 0x84222325cbf29ce4ULL;
inline uint64_t domain_hash_step(uint64_t hash, unsigned char c) {
  return (hash ^ c) * 0x100000001b3ULL;
}
inline uint64_t domain_hash(std::string_view domain, uint64_t seed = kDomainHashSeed) {
  uint64_t hash = seed;
  for (size_t i = domain.size(); i > 0; --i) {
    hash = domain_hash_step(hash, static_cast<unsigned char>(domain[i - 1]));
  }
  return hash;
}

// Calls f(hash) for the host and for each of its parent domains (a.b.c, b.c, c).
template <typename F>
void for_each_suffix_hash(std::string_view host, uint64_t seed, F&& f) {
  uint64_t hash = seed;
  for (size_t i = host.size(); i > 0; --i) {
    unsigned char c = static_cast<unsigned char>(host[i - 1]);
    if (c == '.') f(hash);
    hash = domain_hash_step(hash, c);
  }
  if (!host.empty()) f(hash);
}

// Folds a 64-bit domain hash into the 32-bit key of the rule indexes.
inline uint32_t index_key(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }

}  // namespace kavri::content_blocker
