// Bounds-checked readers of little-endian fields in untrusted bytes (disc
// images, directory entries): a byte outside `bytes` reads as 0, so no
// header, table or entry can make a decoder read past its buffer. Inline,
// since every sector lookup walks a Track-Info list through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korlix {

inline std::uint8_t read_u8(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}
inline std::int8_t read_s8(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int8_t>(read_u8(bytes, offset));
}
inline std::uint16_t read_le16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset >= bytes.size() || bytes.size() - offset < 2) return 0;
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline std::int16_t read_le16s(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int16_t>(read_le16(bytes, offset));
}

}  // namespace korlix
