// Bounds-checked readers of little-endian fields in untrusted bytes (disc
// images, directory entries): a byte outside `bytes` reads as 0, so no
// header, table or entry can make a decoder read past its buffer. Inline,
// since every sector lookup walks a Track-Info list through them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// Eight bytes at once, for a record whose fields are tested together.
inline std::uint64_t read_le64(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset >= bytes.size() || bytes.size() - offset < 8) return 0;
  std::uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, bytes.data() + offset, sizeof value);  // one load
  } else {
    for (std::size_t byte = 8; byte-- > 0;) value = value << 8 | bytes[offset + byte];
  }
  return value;
}

}  // namespace korlix
