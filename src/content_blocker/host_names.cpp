#include "content_blocker/host_names.h"

#include <libpsl.h>
#include <unicode/uidna.h>

#include <cstring>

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

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Copies `host` NUL-terminated into `buffer` (size 256) and returns false when it does not fit.
bool terminated_copy(std::string_view host, char* buffer) {
  if (host.size() >= 256) return false;
  std::memcpy(buffer, host.data(), host.size());
  buffer[host.size()] = '\0';
  return true;
}

}  // namespace

AddressParts split_address(std::string_view address) {
  AddressParts parts;
  size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return parts;
  for (size_t i = 0; i < colon; ++i) {
    char c = address[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return parts;
  }
  parts.scheme_end = colon;
  if (address.size() < colon + 3 || address[colon + 1] != '/' || address[colon + 2] != '/') {
    return parts;
  }
  parts.has_authority = true;
  size_t begin = colon + 3;
  size_t end = begin;
  while (end < address.size()) {
    char c = address[end];
    if (c == '/' || c == '?' || c == '#' || c == '\\') break;
    ++end;
  }
  // User info ends at the last '@' of the authority.
  for (size_t i = end; i > begin; --i) {
    if (address[i - 1] == '@') {
      begin = i;
      break;
    }
  }
  size_t host_end = end;
  if (begin < end && address[begin] == '[') {
    size_t close = address.find(']', begin);
    host_end = (close == std::string_view::npos || close > end) ? end : close + 1;
  } else {
    for (size_t i = begin; i < end; ++i) {
      if (address[i] == ':') {
        host_end = i;
        break;
      }
    }
  }
  while (host_end > begin && address[host_end - 1] == '.') --host_end;
  parts.host_begin = begin;
  parts.host_end = host_end;
  return parts;
}

void ascii_lower(std::string_view text, std::string& out) {
  out.assign(text.data(), text.size());
  ascii_lower_in_place(out.data(), out.size());
}

void ascii_lower_in_place(char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) text[i] = lower(text[i]);
}

std::string host_to_ascii(std::string_view host) {
  if (is_ascii(host)) {
    std::string out;
    ascii_lower(host, out);
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  static UIDNA* const idna = [] {
    UErrorCode open_status = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &open_status);
    return U_SUCCESS(open_status) ? made : nullptr;
  }();
  if (idna == nullptr || host.size() > 1024) return {};
  char buffer[2048];
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t length = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()),
                                          buffer, sizeof buffer, &info, &status);
  if (U_FAILURE(status) || info.errors != 0 || length <= 0 ||
      length >= static_cast<int32_t>(sizeof buffer)) {
    return {};
  }
  std::string out(buffer, static_cast<size_t>(length));
  ascii_lower_in_place(out.data(), out.size());
  return out;
}

std::string address_host(std::string_view address) {
  AddressParts parts = split_address(address);
  return host_to_ascii(address.substr(parts.host_begin, parts.host_end - parts.host_begin));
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
  return host.size() - static_cast<size_t>(found - buffer);
}

}  // namespace kavri::content_blocker
