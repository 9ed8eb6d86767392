// The byte writer (byte_writer.h): what it writes the byte reader reads
// back, and a field that would not lie whole in the buffer is not written.
#include "base/byte_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>

#include "base/byte_reader.h"

namespace korlix::testing {
namespace {

TEST(ByteWriter, WritesWhatTheReaderReadsAndNothingOutsideItsBuffer) {
  std::array<std::uint8_t, 6> buffer{};
  const std::span<std::uint8_t> inner = std::span(buffer).first(4);  // the last two bytes are outside
  write_le16(inner, 0, 0x1234);
  write_u8(inner, 2, 0xAB);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{0x34, 0x12, 0xAB, 0, 0, 0}));
  EXPECT_EQ(read_le16(inner, 0), 0x1234);
  // A field across the end, or past it, leaves every byte as it was.
  write_le16(inner, 3, 0xFFFF);
  write_le16(inner, 4, 0xFFFF);
  write_le16(inner, SIZE_MAX, 0xFFFF);
  write_u8(inner, 4, 0xFF);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{0x34, 0x12, 0xAB, 0, 0, 0}));
}

}  // namespace
}  // namespace korlix::testing
