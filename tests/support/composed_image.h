// Images composed byte by byte for the image reader's tests, independent of
// the image writer: every sector says where it belongs (byte 0 its linear
// track, byte 1 its sector id), so a sector served from the wrong place
// shows, and the tests describe what the reader handed back in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "discbuilder/host_files.h"
#include "image/disc_image.h"

namespace korlix::testing {

using Bytes = std::vector<std::uint8_t>;

// The filler of a test sector after its two place bytes, and the filler
// byte of a composed Track-Info block (0 in the standard block).
inline constexpr std::uint8_t SECTOR_FILL = 0x5A;
inline constexpr std::uint8_t TRACK_INFO_MARK = 0xAA;

// "T<track>/S<id>" for a test sector, with " cut at N" when 0xE5 takes over
// at byte N; "blank" for 512 bytes of 0xE5; "null" or "other".
std::string describe(const std::uint8_t* sector);

// The ten sectors of a side: "T<n>" when they are track n's sectors 0 to 9
// in order, "blank" when all are blank, else each sector's description.
std::string describe_side(const ImageSide& side);

// A RAW dump of linear_tracks tracks of test sectors.
Bytes compose_raw(std::int32_t linear_tracks);

// A small extended DSK image of test sectors. Each linear track takes as
// many bytes as its table entry says: its Track-Info block (filler byte
// TRACK_INFO_MARK, so a block read from the file can be told from a reset
// one), then its sectors in list order, cut or padded with 0x77 to fit. A
// track whose entry promises no data (0, or 128 and up, negative as signed
// bytes) is stored as its Track-Info block alone.
struct DskLayout {
  std::int32_t tracks = 3;
  std::int32_t sides = 1;
  std::vector<std::int32_t> sizes;  // table entry per linear track; missing: 21
  std::vector<std::int32_t> order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

  std::int32_t linear_tracks() const { return tracks * sides; }
  std::int32_t size(std::int32_t t) const;
  std::size_t stored_bytes(std::int32_t t) const;
  // File offset of a track's Track-Info block.
  std::size_t track_offset(std::int32_t t) const;
};

DskLayout dsk_layout(std::int32_t tracks, std::int32_t sides, std::vector<std::int32_t> sizes = {});
DskLayout shuffled_layout(std::int32_t tracks, std::int32_t sides, std::vector<std::int32_t> order);
Bytes compose_dsk(const DskLayout& layout);

// Field offsets of a composed image, for damaging it.
std::size_t sector_count_at(const DskLayout& layout, std::int32_t t);
std::size_t entry_at(const DskLayout& layout, std::int32_t t, std::int32_t index);
void set_le16(Bytes& file, std::size_t offset, std::int32_t value);

// Writes a test image into the scratch folder; returns its path.
std::string write_image(const discbuilder::ScratchDir& folder, const std::string& name, const Bytes& bytes);

// Opens over a buffer with what it prints (printed_by) captured into
// `output`.
DiscImagePtr open_captured(const Bytes& file, std::string* output);

// Reads `count` cylinders; returns what was printed (printed_by): the
// reader's warnings.
std::string read_cylinders(DiscImage* image, std::int32_t count);

// "standard" when a side's block is the standard block of the cylinder,
// "file" when it still carries the mark of the composed file.
std::string track_info_kind(const ImageSide& side, std::int32_t cylinder, std::int32_t side_number);

}  // namespace korlix::testing
