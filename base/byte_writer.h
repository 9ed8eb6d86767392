// Bounds-checked writers of the fields byte_reader.h reads: little-endian,
// as disc images and directory entries store them. A field that would not
// lie whole in `bytes` is not written at all, so no offset can make an
// encoder write past its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korlix {

inline void write_u8(std::span<std::uint8_t> bytes, std::size_t offset, std::uint8_t value) {
  if (offset < bytes.size()) bytes[offset] = value;
}
inline void write_le16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  if (offset >= bytes.size() || bytes.size() - offset < 2) return;
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace korlix
