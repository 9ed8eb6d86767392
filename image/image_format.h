// The image layouts of an Einstein disc: a RAW dump of its sectors, the
// extended DSK format (Disk-Info block, then a Track-Info block before each
// track) and the standard DSK format it grew from. Geometry constants,
// header field offsets and the headers that KORLIX composes itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/byte_reader.h"
#include "base/records.h"

namespace korlix {

// ImageFormat, the layout of an image file, is one of the values the
// records carry (base/records.h).

inline constexpr std::int32_t SECTOR_BYTES = 512;
inline constexpr std::int32_t SECTORS_PER_TRACK = 10;
inline constexpr std::int32_t TRACK_DATA_BYTES = SECTOR_BYTES * SECTORS_PER_TRACK;  // 5120
inline constexpr std::int32_t HEADER_BLOCK_BYTES = 256;  // Disk-Info and Track-Info
inline constexpr std::uint8_t BLANK_BYTE = 0xE5;         // never-written disc bytes

// Disk-Info block (offset 0 of a DSK file).
inline constexpr std::string_view DSK_SIGNATURE = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
inline constexpr std::int32_t DSK_SIGNATURE_BYTES = 34;
inline constexpr std::string_view DSK_FAMILY_PREFIX = "EXTENDED CPC DSK File\r\n";  // 23 bytes
inline constexpr std::string_view DSK_DISK_INFO_WORD = "Disk-Info";
inline constexpr std::int32_t DISK_INFO_CREATOR = 34;       // 14 bytes, "VESTRALO" + NULs
inline constexpr std::int32_t DISK_INFO_CREATOR_BYTES = 14;
inline constexpr std::string_view DSK_CREATOR = "VESTRALO";
// The standard DSK format: its programs write "MV - CPCEMU Disk-File\r\n
// Disk-Info\r\n", "MV - CPCEMU +3 Disk Image", "MV - CPC format Disk
// Image" and more; these 8 bytes are what they share.
inline constexpr std::string_view STANDARD_DSK_PREFIX = "MV - CPC";
inline constexpr std::int32_t DISK_INFO_TRACKS = 48;        // tracks per side, signed 8-bit
inline constexpr std::int32_t DISK_INFO_SIDES = 49;         // sides, signed 8-bit
// Standard DSK: the length of every track, its Track-Info block included,
// 16-bit little-endian, where the extended format leaves two bytes unused.
inline constexpr std::int32_t DISK_INFO_TRACK_BYTES = 50;
inline constexpr std::int32_t DISK_INFO_TRACK_SIZES = 52;   // one signed byte per linear track
inline constexpr std::int32_t TRACK_SIZE_ENTRIES = 204;
inline constexpr std::int8_t RAW_TRACK_SIZE = 20;           // 5120 bytes, no Track-Info block
inline constexpr std::int8_t DSK_TRACK_SIZE = 21;           // Track-Info block + 5120 bytes

// Track-Info block (256 bytes before each track's data in a DSK file).
inline constexpr std::string_view TRACK_INFO_SIGNATURE = "Track-Info\r\n";  // then a NUL
inline constexpr std::int32_t TRACK_INFO_CYLINDER = 16;
inline constexpr std::int32_t TRACK_INFO_SIDE = 17;
inline constexpr std::int32_t TRACK_INFO_SIZE_CODE = 20;     // N: sectors of 128 << N bytes
inline constexpr std::int32_t TRACK_INFO_SECTOR_COUNT = 21;  // signed 8-bit
inline constexpr std::int32_t TRACK_INFO_GAP3 = 22;
inline constexpr std::int32_t TRACK_INFO_FILLER = 23;
inline constexpr std::int32_t TRACK_INFO_SECTOR_LIST = 24;   // 8 bytes per sector
inline constexpr std::int32_t SECTOR_INFO_BYTES = 8;
inline constexpr std::int32_t SECTOR_INFO_MAX = 29;          // entries that fit in the block
// Fields of one sector information entry.
inline constexpr std::int32_t SECTOR_INFO_CYLINDER = 0;
inline constexpr std::int32_t SECTOR_INFO_SIDE = 1;
inline constexpr std::int32_t SECTOR_INFO_ID = 2;            // signed 8-bit
inline constexpr std::int32_t SECTOR_INFO_SIZE_CODE = 3;
inline constexpr std::int32_t SECTOR_INFO_STATUS1 = 4;   // controller status register 1
inline constexpr std::int32_t SECTOR_INFO_STATUS2 = 5;   // controller status register 2
// Data length, signed 16-bit little-endian; a standard DSK leaves the field
// unused (often 0) and takes the length from the track's size code.
inline constexpr std::int32_t SECTOR_INFO_LENGTH = 6;
// The size code of a 512-byte sector, the Einstein's.
inline constexpr std::uint8_t EINSTEIN_SIZE_CODE = 2;

// The status bits that say the disc controller could not read the sector
// when the image was made: ST1 data error (CRC, 0x20), no data (0x04),
// missing address mark (0x01); ST2 data error in the data field (0x20),
// missing address mark in the data field (0x01). Other bits, such as ST1's
// end of cylinder (0x80, set on sound tracks by many imaging programs) or
// ST2's control mark (0x40, deleted data), say nothing about the bytes.
inline constexpr std::uint8_t STATUS1_READ_ERRORS = 0x25;
inline constexpr std::uint8_t STATUS2_READ_ERRORS = 0x21;

// Offset of sector information entry `index` within a Track-Info block.
constexpr std::size_t sector_info_offset(std::int32_t index) {
  return static_cast<std::size_t>(TRACK_INFO_SECTOR_LIST) + static_cast<std::size_t>(index) * SECTOR_INFO_BYTES;
}

using HeaderBlock = std::array<std::uint8_t, HEADER_BLOCK_BYTES>;

// Writes the standard Einstein Track-Info block for cylinder and side.
void make_track_info(HeaderBlock& block, std::int32_t cylinder, std::int32_t side);

// True when the first bytes of a file mark an extended DSK image: the full
// 34-byte signature, or the 23-byte family prefix followed by another
// program's marker in place of "Disk-Info".
bool image_is_dsk_signature(std::span<const std::uint8_t> first_bytes);

// The layout the first bytes of a file mark: Dsk, StandardDsk (the first 8
// bytes "MV - CPC"), or Unknown for neither, which the reader takes for a
// RAW dump.
ImageFormat image_signature_layout(std::span<const std::uint8_t> first_bytes);

// True for the layouts with a Disk-Info block and Track-Info blocks.
constexpr bool layout_has_track_info(ImageFormat format) {
  return format == ImageFormat::Dsk || format == ImageFormat::StandardDsk;
}

// The data length of list entry `index` of a Track-Info block: in an
// extended DSK its own field (signed); in a standard DSK 128 << N of the
// block's size code, the same for every sector of the track.
// Inline, since every walk of a list takes each length it passes.
inline std::int32_t listed_sector_length(ImageFormat format, std::span<const std::uint8_t> track_info,
                                         std::int32_t index) {
  if (format != ImageFormat::StandardDsk)
    return read_le16s(track_info, sector_info_offset(index) + SECTOR_INFO_LENGTH);
  // Size codes above 8 name no sector a controller can write; the cap
  // keeps the shift in range, and such sectors are none of the Einstein's.
  constexpr std::int32_t LARGEST_CODE = 8;
  const std::int32_t code = std::min<std::int32_t>(read_u8(track_info, TRACK_INFO_SIZE_CODE), LARGEST_CODE);
  return 128 << code;
}

// How many of the first list entries of a standard DSK track have data
// that are Einstein sectors: in a track of 512-byte sectors (size code 2),
// entry i's data lie 256 + 512 i bytes into the track, and count while they
// end within the track's length (`track_bytes`, its Track-Info block
// included); at most 29. 0 for a track of any other size code: its sectors
// are not Einstein sectors, and a reader finds them missing.
std::int32_t standard_einstein_entries(std::span<const std::uint8_t> track_info, std::int64_t track_bytes);

}  // namespace korlix
