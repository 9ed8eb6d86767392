/*
 * Lays out a disc image in memory by appending blocks: one 256-byte disc header, then for each
 * linear track a 256-byte track header followed by its sectors' data. Both headers start zeroed,
 * so fields not set stay 0. The track length written in the disc header is the one each track is
 * resized to, and the offset functions read it back from the bytes to find a track again.
 */
#include "discbuilder/standard_dsk.h"

#include <algorithm>
#include <stdexcept>

namespace korlix::discbuilder {
namespace {

// Offsets of the layout, written out here rather than taken from the image
// code, which the images made here test.
constexpr std::size_t BLOCK_BYTES = 256;
constexpr std::size_t SIGNATURE_ROOM = 34;
constexpr std::size_t CREATOR = 34;
constexpr std::size_t TRACKS = 48;
constexpr std::size_t SIDES = 49;
constexpr std::size_t TRACK_LENGTH = 50;  // 16-bit little-endian
constexpr std::size_t SIZE_CODE = 20;
constexpr std::size_t SECTOR_LIST = 24;
constexpr std::size_t ENTRY_BYTES = 8;
constexpr std::uint8_t FILLER = 0xE5;

std::vector<std::uint8_t> disk_info(const DiscBuilder& disc, const StandardDskShape& shape) {
  // The creator name starts at byte 34, so a longer signature would run into it.
  if (shape.signature.size() > SIGNATURE_ROOM)
    throw std::invalid_argument("a signature has at most 34 bytes");
  if (shape.track_bytes < 0 || shape.track_bytes > 0xFFFF)
    throw std::invalid_argument("a track length is 16-bit");
  std::vector<std::uint8_t> block(BLOCK_BYTES, 0);
  std::copy(shape.signature.begin(), shape.signature.end(), block.begin());
  const std::string creator = "DISCBUILDER";
  std::copy(creator.begin(), creator.end(), block.begin() + CREATOR);
  block[TRACKS] = static_cast<std::uint8_t>(disc.tracks());
  block[SIDES] = static_cast<std::uint8_t>(disc.sides());
  // Low byte first: the default 5376 (0x1500) is stored as 0x00, 0x15.
  block[TRACK_LENGTH] = static_cast<std::uint8_t>(shape.track_bytes & 0xFF);
  block[TRACK_LENGTH + 1] = static_cast<std::uint8_t>(shape.track_bytes >> 8);
  return block;
}

std::vector<std::uint8_t> track_info(std::int32_t cylinder, std::int32_t side, std::uint16_t entry_length) {
  std::vector<std::uint8_t> block(BLOCK_BYTES, 0);
  const std::string signature = "Track-Info\r\n";
  std::copy(signature.begin(), signature.end(), block.begin());
  block[16] = static_cast<std::uint8_t>(cylinder);
  block[17] = static_cast<std::uint8_t>(side);
  block[SIZE_CODE] = 2;
  block[21] = 10;  // sectors
  block[22] = 82;  // gap 3, as dsktrans writes it
  block[23] = FILLER;
  for (std::size_t id = 0; id < 10; ++id) {
    // Entry 3, for example, starts at 24 + 3 x 8 = 48; the tenth ends at 104, well inside the
    // block.
    const std::size_t entry = SECTOR_LIST + id * ENTRY_BYTES;
    block[entry] = block[16];
    block[entry + 1] = block[17];
    block[entry + 2] = static_cast<std::uint8_t>(id);
    block[entry + 3] = 2;
    block[entry + 6] = static_cast<std::uint8_t>(entry_length & 0xFF);
    block[entry + 7] = static_cast<std::uint8_t>(entry_length >> 8);
  }
  return block;
}

}  // namespace

std::vector<std::uint8_t> standard_dsk(const DiscBuilder& disc, const StandardDskShape& shape) {
  std::vector<std::uint8_t> file = disk_info(disc, shape);
  for (std::int32_t linear = 0; linear < disc.linear_tracks(); ++linear) {
    // Sides alternate within a cylinder: on two sides, linear track 5 is cylinder 2, side 1.
    std::vector<std::uint8_t> track =
        track_info(linear / disc.sides(), linear % disc.sides(), shape.entry_length);
    for (std::int32_t sector = 0; sector < 10; ++sector) {
      const std::span<const std::uint8_t, 512> bytes = disc.sector(linear, sector);
      track.insert(track.end(), bytes.begin(), bytes.end());
    }
    // Each track must take exactly the length in the disc header, since tracks are found by
    // multiplying it.
    track.resize(static_cast<std::size_t>(shape.track_bytes), FILLER);
    file.insert(file.end(), track.begin(), track.end());
  }
  return file;
}

// With the default length, track 3 starts at 256 + 3 x 5376 = 16384. The result isn't checked
// against the end of the image, so callers must do that before using it.
std::size_t standard_dsk_track_offset(std::span<const std::uint8_t> dsk, std::int32_t linear_track) {
  if (dsk.size() < BLOCK_BYTES || linear_track < 0) throw std::out_of_range("no such track in the image");
  const std::size_t length = dsk[TRACK_LENGTH] | static_cast<std::size_t>(dsk[TRACK_LENGTH + 1]) << 8;
  return BLOCK_BYTES + static_cast<std::size_t>(linear_track) * length;
}

void standard_dsk_set_size_code(std::vector<std::uint8_t>& dsk, std::int32_t linear_track,
                                std::uint8_t code) {
  const std::size_t track = standard_dsk_track_offset(dsk, linear_track);
  // The whole Track-Info block must fit, not just the byte changed.
  if (track + BLOCK_BYTES > dsk.size()) throw std::out_of_range("Track-Info block outside the image");
  dsk[track + SIZE_CODE] = code;
}

}  // namespace korlix::discbuilder
