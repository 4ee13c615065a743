/*
 * Turns host names into the forms that rules and requests are compared in, and finds where the
 * registrable domain or public suffix begins. The suffix lookups expect lower-case ASCII, so a raw
 * host goes through host_to_ascii first. Both share one libpsl context, and the cached variant
 * puts a per-thread table in front of the uncached one. Returned views point into the caller's
 * host and last as long as it does.
 */
#include "content_blocker/host_names.h"

#include <libpsl.h>

#include <cstring>

#include "base/ascii.h"
#include "url/host_parser.h"

namespace kavri::content_blocker {
namespace {

const psl_ctx_t* public_suffixes() {
  // psl_latest prefers the system's newest list and falls back to the one built into libpsl.
  static const psl_ctx_t* const context = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest != nullptr ? latest : psl_builtin();
  }();
  return context;
}

// Copies `host` NUL-terminated into `buffer` (size 256) and returns false when it does not fit.
bool terminated_copy(std::string_view host, char* buffer) {
  // One byte is kept for the terminator, so 255 bytes fit and 256 do not.
  if (host.size() >= 256) return false;
  std::memcpy(buffer, host.data(), host.size());
  buffer[host.size()] = '\0';
  return true;
}

}  // namespace

void ascii_lower(std::string_view text, std::string& out) {
  out.assign(text.data(), text.size());
  ascii_lower_in_place(out.data(), out.size());
}

void ascii_lower_in_place(char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) text[i] = to_ascii_lower(text[i]);
}

std::string host_to_ascii(std::string_view host) {
  std::string out;
  if (is_ascii(host)) {
    ascii_lower(host, out);
    return out;
  }
  // The URL parser's own domain-to-ASCII step, so that a rule's host and a request's host come
  // out of the same mapping.
  return url::detail::domain_to_ascii(host).value_or(std::string());
}

bool is_ip_literal(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') return true;
  int dots = 0;
  for (char c : host) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

std::string_view registrable_domain(std::string_view host) {
  if (host.empty() || is_ip_literal(host)) return host;
  char buffer[256];
  if (!terminated_copy(host, buffer)) return host;
  const char* found = psl_registrable_domain(public_suffixes(), buffer);
  if (found == nullptr) return host;
  return host.substr(static_cast<size_t>(found - buffer));
}

std::string_view cached_registrable_domain(std::string_view host) {
  constexpr size_t kSlots = 1024;
  struct Slot {
    uint64_t key = 0;
    uint32_t host_length = 0;
    uint32_t domain_length = 0;
  };
  thread_local Slot slots[kSlots];
  const uint64_t key = domain_hash(host);
  Slot& slot = slots[key & (kSlots - 1)];
  // A domain length of 0 marks an unused slot. The slot keeps lengths instead of text, so a hit
  // cuts the answer from the end of the host just passed in.
  if (slot.key == key && slot.host_length == host.size() && slot.domain_length != 0) {
    return host.substr(host.size() - slot.domain_length);
  }
  std::string_view domain = registrable_domain(host);
  slot = Slot{key, static_cast<uint32_t>(host.size()), static_cast<uint32_t>(domain.size())};
  return domain;
}

size_t public_suffix_length(std::string_view host) {
  if (host.empty() || is_ip_literal(host)) return 0;
  char buffer[256];
  if (!terminated_copy(host, buffer)) return 0;
  const char* found = psl_unregistrable_domain(public_suffixes(), buffer);
  if (found == nullptr) return 0;
  // For example.co.uk the suffix starts at offset 8 of 13, which gives 5.
  return host.size() - static_cast<size_t>(found - buffer);
}

}  // namespace kavri::content_blocker
