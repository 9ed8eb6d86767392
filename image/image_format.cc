#include "image/image_format.h"

#include <algorithm>

#include "base/byte_writer.h"

namespace korlix {
namespace {

// The standard Einstein track: ten 512-byte sectors (size code 2), written
// with the gap length the Einstein's own format routine uses.
constexpr std::uint8_t STANDARD_SIZE_CODE = EINSTEIN_SIZE_CODE;
constexpr std::uint8_t STANDARD_GAP3 = 78;

bool begins_with(std::span<const std::uint8_t> bytes, std::string_view text) {
  if (bytes.size() < text.size()) return false;
  return std::equal(text.begin(), text.end(), bytes.begin(),
                    [](char wanted, std::uint8_t byte) { return static_cast<std::uint8_t>(wanted) == byte; });
}

}  // namespace

void make_track_info(HeaderBlock& block, std::int32_t cylinder, std::int32_t side) {
  block.fill(0);
  // The signature's NUL terminator is already in place from the fill.
  std::copy(TRACK_INFO_SIGNATURE.begin(), TRACK_INFO_SIGNATURE.end(), block.begin());
  const auto cylinder_byte = static_cast<std::uint8_t>(cylinder & 0xFF);
  const auto side_byte = static_cast<std::uint8_t>(side & 0xFF);
  block[TRACK_INFO_CYLINDER] = cylinder_byte;
  block[TRACK_INFO_SIDE] = side_byte;
  block[TRACK_INFO_SIZE_CODE] = STANDARD_SIZE_CODE;
  block[TRACK_INFO_SECTOR_COUNT] = static_cast<std::uint8_t>(SECTORS_PER_TRACK);
  block[TRACK_INFO_GAP3] = STANDARD_GAP3;
  for (std::int32_t index = 0; index < SECTORS_PER_TRACK; ++index) {
    const std::size_t entry = sector_info_offset(index);
    block[entry + SECTOR_INFO_CYLINDER] = cylinder_byte;
    block[entry + SECTOR_INFO_SIDE] = side_byte;
    block[entry + SECTOR_INFO_ID] = static_cast<std::uint8_t>(index);
    block[entry + SECTOR_INFO_SIZE_CODE] = STANDARD_SIZE_CODE;
    write_le16(block, entry + SECTOR_INFO_LENGTH, static_cast<std::uint16_t>(SECTOR_BYTES));
  }
}

bool image_is_dsk_signature(std::span<const std::uint8_t> first_bytes) {
  if (first_bytes.size() < static_cast<std::size_t>(DSK_SIGNATURE_BYTES)) return false;
  if (begins_with(first_bytes, DSK_SIGNATURE)) return true;
  // Some imaging programs keep the family line but put their own marker
  // where "Disk-Info\r\n" belongs; the rest of such a file is an ordinary
  // extended DSK. A "Disk-Info" that merely goes wrong later is damage, not
  // a marker, and such a file is left to the RAW length checks.
  if (!begins_with(first_bytes, DSK_FAMILY_PREFIX)) return false;
  return !begins_with(first_bytes.subspan(DSK_FAMILY_PREFIX.size()), DSK_DISK_INFO_WORD);
}

ImageFormat image_signature_layout(std::span<const std::uint8_t> first_bytes) {
  if (image_is_dsk_signature(first_bytes)) return ImageFormat::Dsk;
  if (begins_with(first_bytes, STANDARD_DSK_PREFIX)) return ImageFormat::StandardDsk;
  return ImageFormat::Unknown;
}

std::int32_t standard_einstein_entries(std::span<const std::uint8_t> track_info, std::int64_t track_bytes) {
  if (read_u8(track_info, TRACK_INFO_SIZE_CODE) != EINSTEIN_SIZE_CODE) return 0;
  const std::int64_t fitting = (track_bytes - HEADER_BLOCK_BYTES) / SECTOR_BYTES;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(fitting, 0, SECTOR_INFO_MAX));
}

}  // namespace korlix
