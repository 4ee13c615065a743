// Bodies in the content codings the HTTP client undoes (gzip, br, zstd), for tests that check
// what a fetch does with a body that inflates: a few kilobytes on the wire that decode to far
// more than any size limit. Compressed by the codings' own libraries (zlib, libbrotlienc, libzstd).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri::rss::testing {

// The content codings a test can ask for, by their Content-Encoding names.
inline constexpr std::string_view kContentCodings[] = {"gzip", "br", "zstd"};

// DECODED_BYTES spaces in CODING (one of kContentCodings). Compressed as a stream, so the
// decoded text is never held in memory.
std::string encoded_spaces(std::string_view coding, std::uint64_t decoded_bytes);

}  // namespace kavri::rss::testing
