// Byte searches over whole documents that the standard library does slowly: string_view's
// find_first_of tries every byte against the set one at a time, and a case-insensitive search
// has no library form at all. Sixteen bytes are compared at once where SSE2 is there.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavri {

// The first position at or after FROM that holds A or B, or npos.
inline std::size_t find_either_byte(std::string_view text, std::size_t from, char a, char b) {
  const std::size_t n = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i) {
    if (text[i] == a || text[i] == b) return i;
  }
  return std::string_view::npos;
}

// Whether B is a control character that XML 1.0 forbids in a document (all below 0x20 but tab,
// line feed and carriage return).
inline bool is_xml_forbidden_control(unsigned char b) {
  return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}

// The first position at or after FROM that holds such a control, or npos.
inline std::size_t find_xml_forbidden_control(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x1F);
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, below), x);
    const __m128i allowed = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, tab), _mm_cmpeq_epi8(x, lf)), _mm_cmpeq_epi8(x, cr));
    const int mask = _mm_movemask_epi8(_mm_andnot_si128(allowed, control));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i) {
    if (is_xml_forbidden_control(static_cast<unsigned char>(text[i]))) return i;
  }
  return std::string_view::npos;
}

// The first position at or after FROM where NEEDLE (ASCII, lower case, not empty, its first byte
// a letter or a symbol) occurs with ASCII letters in either case, or npos.
inline std::size_t find_ascii_ci(std::string_view text, std::string_view needle,
                                 std::size_t from = 0) {
  const char first = needle[0];
  const char first_upper = to_ascii_upper(first);
  for (std::size_t i = find_either_byte(text, from, first, first_upper);
       i != std::string_view::npos; i = find_either_byte(text, i + 1, first, first_upper)) {
    if (text.size() - i < needle.size()) return std::string_view::npos;
    std::size_t k = 1;
    while (k < needle.size() && to_ascii_lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace kavri
