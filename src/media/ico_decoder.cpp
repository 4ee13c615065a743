#include <algorithm>
#include <iterator>
#include <string>

#include "media/byte_reader.h"
#include "media/decode_budget.h"
#include "media/decoders.h"
#include "media/dib_reader.h"
#include "media/media_limits.h"

namespace kavri::media {
namespace {

constexpr std::uint16_t kIconType = 1;
constexpr std::uint16_t kCursorType = 2;
constexpr std::size_t kDirectoryEntryBytes = 16;
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct DirectoryEntry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bits = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};

// The largest image wins, then the deepest; the directory's own sizes decide (0 means 256).
bool better(const DirectoryEntry& candidate, const DirectoryEntry& best) {
  const std::uint64_t candidate_area = std::uint64_t{candidate.width} * candidate.height;
  const std::uint64_t best_area = std::uint64_t{best.width} * best.height;
  if (candidate_area != best_area) return candidate_area > best_area;
  return candidate.bits > best.bits;
}

bool is_png(Bytes data) {
  return data.size() >= sizeof kPngSignature &&
         std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin());
}

}  // namespace

Result<DecodedImage> decode_ico(Bytes body, const DecodeLimits& limits) {
  ByteReader reader(body);
  const auto reserved = reader.u16();
  const auto type = reader.u16();
  const auto count = reader.u16();
  if (!count || *reserved != 0 || (*type != kIconType && *type != kCursorType) || *count == 0) {
    return corrupt_image();
  }
  if (reader.remaining() < std::size_t{*count} * kDirectoryEntryBytes) return corrupt_image();

  // Every entry must lie inside the file, not only the one that is decoded: an entry pointing
  // past the end means the file is damaged.
  DirectoryEntry best;
  for (std::uint16_t i = 0; i < *count; ++i) {
    DirectoryEntry entry;
    entry.width = *reader.u8();
    entry.height = *reader.u8();
    reader.u8();   // colour count
    reader.u8();   // reserved
    reader.u16();  // planes, or a cursor's hot spot
    const std::uint16_t bits = *reader.u16();
    entry.bits = *type == kIconType ? bits : 0;
    entry.size = *reader.u32();
    entry.offset = *reader.u32();
    if (entry.width == 0) entry.width = 256;
    if (entry.height == 0) entry.height = 256;
    if (entry.size == 0 || entry.offset > body.size() || entry.size > body.size() - entry.offset) {
      return corrupt_image();
    }
    if (i == 0 || better(entry, best)) best = entry;
  }
  const Bytes image = body.subspan(best.offset, best.size);
  return is_png(image) ? decode_png(image, limits) : decode_icon_dib(image, limits);
}

}  // namespace kavri::media
