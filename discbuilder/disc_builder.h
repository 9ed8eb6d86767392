// The Einstein disc builder: describes a disc in code (its geometry, its
// files and directory entries) and produces the image, RAW or extended DSK,
// through the image writer. The tests, the sample discs, the benchmark's
// discs and the fuzzer's seed corpus are all made with it; dsk_damage.h
// damages the bytes it makes, host_files.h reads and writes them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "image/image_format.h"

namespace korlix::discbuilder {

// One file to place on the disc.
struct DiscFile {
  // Name and extension are bytes, stored as given and padded with spaces:
  // any byte values, NUL, control characters and bit 7 included.
  std::string name;            // up to 8 bytes
  std::string extension;       // up to 3 bytes
  std::uint8_t user = 0;       // user byte of the entries (0xE5 is set by `deleted`)
  bool read_only = false;      // bit 7 of extension byte 0
  bool deleted = false;        // entries get user 0xE5
  std::vector<std::uint8_t> contents;  // written to the blocks; padded with 0xE5 to whole records
  std::int32_t records = -1;   // record count override (default: contents rounded up to 128)
  std::vector<std::int32_t> blocks;    // given block numbers; empty: allocate upward
};

// The 32 bytes of one directory entry for extent `extent` of `file`: user
// (0xE5 when deleted), name and extension space padded, read-only bit,
// ex, s1 = s2 = 0, rc as given (any value, for broken entries), and up to
// eight block numbers (low 16 bits, little-endian; unused slots 0).
std::array<std::uint8_t, 32> make_dir_entry(const DiscFile& file, std::int32_t extent, std::int32_t rc,
                                            std::span<const std::int32_t> blocks);

// A file of user 0 with these contents (and, when given, these blocks).
DiscFile disc_file(const std::string& name, const std::string& extension, std::vector<std::uint8_t> contents,
                   std::vector<std::int32_t> blocks = {});

// Contents in which a misplaced byte or sector shows: byte i is
// (7 i + n x n + seed) mod 251, where n = i / 251 counts whole runs of 251.
// Neighbours differ (but at one run boundary in 251), two seeds below 251
// differ at every byte, and no 512-byte sector is repeated within 32 MB,
// in the same file or in a file of another seed.
std::vector<std::uint8_t> numbered_bytes(std::size_t count, std::uint8_t seed);

// Mistakes in the description of a disc (a name too long, a slot or sector
// outside the disc) throw std::invalid_argument or std::out_of_range; a disc
// or directory too small for add_file throws std::runtime_error and leaves
// the disc as it was.
class DiscBuilder {
 public:
  // tracks per side: 40 or 80 (any value 3..102 for odd tests); sides 1 or 2.
  explicit DiscBuilder(std::int32_t tracks = 40, std::int32_t sides = 1);

  std::int32_t tracks() const { return tracks_; }
  std::int32_t sides() const { return sides_; }
  std::int32_t linear_tracks() const { return tracks_ * sides_; }

  // Places a file: its data in blocks (allocated upward from block 1,
  // skipping the blocks that hold the directory, unless given), and one
  // directory entry per 16 KiB extent in the next free directory slots.
  // Returns the block numbers used, in file order.
  // Without an override the file has (size + 127) / 128 records; the
  // records are split into extents of 128, and a file of no records gets
  // one entry with rc 0. Allocated files get enough blocks for both their
  // contents and their record count. Given block numbers are used as they
  // are (low 16 bits), even beyond the disc, where their data is dropped.
  // A deleted file's blocks stay reserved here, so later files never
  // overwrite them and DELGET finds its data intact.
  std::vector<std::int32_t> add_file(const DiscFile& file);

  // Puts 32 raw bytes in a directory slot (0-63); add_file then continues
  // after that slot.
  void set_entry(std::int32_t slot, std::span<const std::uint8_t, 32> entry);
  std::array<std::uint8_t, 32> entry(std::int32_t slot) const;
  std::int32_t next_free_slot() const { return next_slot_; }

  // Direct access to any sector of the disc (linear track, sector 0-9).
  std::span<std::uint8_t, 512> sector(std::int32_t linear_track, std::int32_t sector);
  std::span<const std::uint8_t, 512> sector(std::int32_t linear_track, std::int32_t sector) const;
  // The bytes of an allocation block (2048 bytes), as block_sector maps it.
  void write_block(std::int32_t block, std::span<const std::uint8_t> bytes);

  // The image file's bytes, written through the image writer.
  std::vector<std::uint8_t> build(ImageFormat format) const;
  // Writes the image file; returns its path.
  std::filesystem::path write(const std::filesystem::path& path, ImageFormat format) const;

  // The blocks whose sectors hold the directory (never allocated to files):
  // block 0 on one side, block 5 on two sides.
  std::vector<std::int32_t> directory_blocks() const;
  // Linear track of the directory: cylinder 2, side 0.
  std::int32_t directory_track() const;
  // Whole allocation blocks on the disc, and those not yet used (block 0
  // and the directory blocks count as used).
  std::int32_t block_count() const;
  std::int32_t free_block_count() const;

 private:
  std::int32_t tracks_;
  std::int32_t sides_;
  std::vector<std::uint8_t> sectors_;  // linear_tracks x 10 x 512, 0xE5 when unwritten
  std::vector<bool> used_blocks_;
  std::int32_t next_slot_ = 0;
  std::int32_t allocate_block();
  std::size_t sector_offset(std::int32_t linear_track, std::int32_t sector) const;
  std::int32_t planned_blocks(const DiscFile& file, std::int32_t records) const;
  std::vector<std::int32_t> file_blocks(const DiscFile& file, std::int32_t count);
  void write_contents(const std::vector<std::uint8_t>& contents, const std::vector<std::int32_t>& blocks);
};

}  // namespace korlix::discbuilder
