#include "content_blocker/pattern_match.h"

#include <cstring>

#include "content_blocker/network_rule_parser.h"

namespace kavri::content_blocker {
namespace {

constexpr size_t kNoMatch = static_cast<size_t>(-1);

// Matches `segment` (no '*') at exactly `at`; answers the end of the match or kNoMatch. A '^'
// at the end of the text matches the end without consuming anything.
size_t segment_at(std::string_view segment, std::string_view text, size_t at) {
  size_t i = at;
  for (char p : segment) {
    if (p == '^') {
      if (i == text.size()) continue;
      if (!is_separator(static_cast<unsigned char>(text[i]))) return kNoMatch;
      ++i;
    } else {
      if (i == text.size() || text[i] != p) return kNoMatch;
      ++i;
    }
  }
  return i;
}

// The leftmost match of `segment` at or after `from`; sets `end`.
size_t find_segment(std::string_view segment, std::string_view text, size_t from, size_t& end) {
  if (segment.front() != '^') {
    const char first = segment.front();
    size_t at = from;
    while (at < text.size()) {
      const void* hit = std::memchr(text.data() + at, first, text.size() - at);
      if (hit == nullptr) return kNoMatch;
      at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
      size_t e = segment_at(segment, text, at);
      if (e != kNoMatch) {
        end = e;
        return at;
      }
      ++at;
    }
    return kNoMatch;
  }
  for (size_t at = from; at <= text.size(); ++at) {
    size_t e = segment_at(segment, text, at);
    if (e != kNoMatch) {
      end = e;
      return at;
    }
  }
  return kNoMatch;
}

bool matches_from(std::string_view pattern, std::string_view text, size_t start,
                  bool anchored_start, bool anchored_end) {
  size_t pos = start;
  size_t cursor = 0;
  bool first = true;
  while (cursor <= pattern.size()) {
    size_t star = pattern.find('*', cursor);
    bool last = star == std::string_view::npos;
    std::string_view segment =
        pattern.substr(cursor, last ? std::string_view::npos : star - cursor);
    cursor = last ? pattern.size() + 1 : star + 1;
    if (segment.empty()) {
      first = false;
      continue;
    }
    if (first && anchored_start) {
      size_t e = segment_at(segment, text, pos);
      if (e == kNoMatch) return false;
      pos = e;
      if (last) return !anchored_end || pos == text.size();
    } else if (last && anchored_end) {
      if (text.size() >= segment.size() && text.size() - segment.size() >= pos &&
          segment_at(segment, text, text.size() - segment.size()) == text.size()) {
        return true;
      }
      size_t shorter = segment.size() - 1;
      return segment.back() == '^' && text.size() >= shorter && text.size() - shorter >= pos &&
             segment_at(segment, text, text.size() - shorter) == text.size();
    } else {
      size_t e = 0;
      if (find_segment(segment, text, pos, e) == kNoMatch) return false;
      pos = e;
    }
    first = false;
  }
  return !anchored_end || pos == text.size();
}

}  // namespace

bool pattern_matches(std::string_view pattern, uint16_t flags, std::string_view text,
                     size_t host_begin, size_t host_end) {
  const bool anchored_end = (flags & rule_flags::kRightAnchor) != 0;
  if (flags & rule_flags::kHostAnchor) {
    for (size_t at = host_begin; at < host_end; ++at) {
      if (at != host_begin && text[at - 1] != '.') continue;
      if (matches_from(pattern, text, at, true, anchored_end)) return true;
    }
    return false;
  }
  if (pattern.empty()) return true;
  return matches_from(pattern, text, 0, (flags & rule_flags::kLeftAnchor) != 0, anchored_end);
}

}  // namespace kavri::content_blocker
