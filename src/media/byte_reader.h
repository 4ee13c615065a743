// Bounds-checked little-endian reads over a byte span: a read past the end reports failure and
// never touches memory outside the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kavri::media {

// Reads little-endian integers in sequence through one shared cursor, which moves only when a read
// succeeds, so position_ never passes the end and remaining() cannot underflow. A failed read
// leaves the cursor in place: with 3 bytes left, u32() returns nothing but a following u16() still
// succeeds. A caller may therefore test just the last of a run of reads only if none before it was
// wider. i32() reinterprets the bits of u32(), so FF FF FF FF reads as -1.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }

  std::optional<std::uint8_t> u8() {
    if (remaining() < 1) return std::nullopt;
    return bytes_[position_++];
  }
  std::optional<std::uint16_t> u16() {
    if (remaining() < 2) return std::nullopt;
    const std::uint16_t value = bytes_[position_] | (bytes_[position_ + 1] << 8);
    position_ += 2;
    return value;
  }
  std::optional<std::uint32_t> u32() {
    if (remaining() < 4) return std::nullopt;
    const std::uint32_t value = static_cast<std::uint32_t>(bytes_[position_]) |
                                (static_cast<std::uint32_t>(bytes_[position_ + 1]) << 8) |
                                (static_cast<std::uint32_t>(bytes_[position_ + 2]) << 16) |
                                (static_cast<std::uint32_t>(bytes_[position_ + 3]) << 24);
    position_ += 4;
    return value;
  }
  std::optional<std::int32_t> i32() {
    const auto value = u32();
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace kavri::media
