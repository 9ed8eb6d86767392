// What a test can know about an Einstein disc without asking KORLIX: the
// directory entries read straight from a one-sided RAW image, and the files
// they describe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korlix::testing {

// Einstein disc layout as the tests see it: ten 512-byte sectors to a track
// side, the directory in the first four sectors of linear track 2 (block 0
// of a one-sided disc), 64 entries of 32 bytes.
inline constexpr std::size_t TRACK_BYTES = 10 * 512;
inline constexpr std::size_t ONE_SIDED_DIRECTORY_OFFSET = 2 * TRACK_BYTES;
inline constexpr std::size_t ENTRY_BYTES = 32;
inline constexpr std::size_t ENTRY_COUNT = 64;
inline constexpr std::uint8_t UNUSED_USER = 0xE5;  // a deleted or never-used slot
inline constexpr std::int32_t RECORD_BYTES = 128;

// One 32-byte directory entry, decoded.
struct CpmEntry {
  std::uint8_t user = 0;
  std::string name;     // "NAME.EXT", each part cut at its padding, attribute bits cleared
  std::string display;  // "NAME    .EXT", padded as the listings show it
  bool read_only = false;
  std::int32_t extent = 0;
  std::int32_t records = 0;
  std::vector<std::int32_t> blocks;  // the blocks the records use: (rc + 15) / 16 of the eight
  bool never_used = false;           // all 32 bytes 0xE5
};

// The 64 entries of a one-sided RAW image, in slot order; none when the
// image is too short to hold them.
std::vector<CpmEntry> read_directory(std::span<const std::uint8_t> raw_image);

// One file as its entries describe it: named by its extent 0 entry, made of
// every entry of the same name (and user, for live files) in extent order.
struct CpmFile {
  std::uint8_t user = 0;
  std::string name;
  std::string display;
  bool read_only = false;
  std::int32_t bytes = 0;            // the sum of rc x 128 over its extents
  std::vector<std::int32_t> blocks;  // in file order
};

// A slot of a deleted file (not one that was never used).
bool deleted_slot(const CpmEntry& entry);

// The files of the directory in the order of their extent 0 entries: the
// live files, or (`deleted`) the deleted ones, whose extents chain whatever
// user they had. Extents are joined by consecutive extent numbers.
std::vector<CpmFile> directory_files(const std::vector<CpmEntry>& entries, bool deleted);

// A size in whole records, as GET writes it.
std::int32_t padded_to_records(std::int32_t bytes);

}  // namespace korlix::testing
