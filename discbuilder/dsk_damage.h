// Damage done to the bytes of an image, for discs that no sound drive
// writes: sectors missing from a DSK track or out of order, odd header
// fields, image files cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korlix::discbuilder {

// Damage for DSK image bytes as DiscBuilder::build makes them. Linear tracks
// as in the file; tracks are located through the track-size table as the
// reader does, so change a table entry last. A track or list outside the
// bytes throws.
std::size_t dsk_track_offset(std::span<const std::uint8_t> dsk, std::int32_t linear_track);
// Removes a sector from a track's Track-Info list (later list entries move
// up) and lowers the sector count. The data of the sectors still listed
// moves up with their entries, so each still reads its own bytes; the
// dropped sector's data stays in the track, after the last listed sector,
// so the track keeps its length and later tracks stay where they were.
void dsk_drop_sector(std::vector<std::uint8_t>& dsk, std::int32_t linear_track, std::int32_t sector_id);
// Reorders a track's sectors (list entries and data) to `order` of ids.
void dsk_shuffle_sectors(std::vector<std::uint8_t>& dsk, std::int32_t linear_track,
                         const std::vector<std::int32_t>& order);
void dsk_set_track_size(std::vector<std::uint8_t>& dsk, std::int32_t linear_track, std::uint8_t value);
void dsk_set_sector_count(std::vector<std::uint8_t>& dsk, std::int32_t linear_track, std::uint8_t value);
// Sets the two controller status registers (ST1, ST2) in the list entry of
// one sector, as an imaging program records a sector it could not read.
void dsk_set_sector_status(std::vector<std::uint8_t>& dsk, std::int32_t linear_track, std::int32_t sector_id,
                           std::uint8_t status1, std::uint8_t status2);
// Cuts the image to `length` bytes (a longer length changes nothing).
void truncate_image(std::vector<std::uint8_t>& image, std::size_t length);

}  // namespace korlix::discbuilder
