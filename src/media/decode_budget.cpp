/*
 * Turns header dimensions into a memory estimate and compares it with the limits before anything
 * is allocated. Products and sums that overflow stick at the maximum instead of wrapping to a
 * small number that would pass.
 */
#include "media/decode_budget.h"

#include <limits>
#include <string>

namespace kavri::media {

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::uint64_t>::max();
  return product;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::uint64_t>::max();
  return sum;
}

Error corrupt_image() { return make_error(std::string(kCorrupt)); }

Status check_decode_size(const DecodeLimits& limits, std::uint64_t width, std::uint64_t height,
                         std::uint64_t bytes_per_pixel, std::uint64_t extra_bytes) {
  const std::uint64_t pixels = saturating_mul(width, height);
  const std::uint64_t needed = saturating_add(saturating_mul(pixels, bytes_per_pixel), extra_bytes);
  if (needed > limits.max_bytes) return corrupt_image();
  // Zero pixels make the estimate just extra_bytes, so an empty image normally passes the memory
  // test and is refused here.
  if (pixels == 0 || pixels > limits.max_pixels) return make_error(std::string(kTooLarge));
  return {};
}

}  // namespace kavri::media
