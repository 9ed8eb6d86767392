/*
 * Builds the order in two passes: first the ids that the Track-Info list names, in list order,
 * then those it left out, ascending. Both passes share the table of ids already placed, so each id
 * lands in the result exactly once. A track without a usable list skips the first pass and comes
 * out in plain id order.
 */
#include "image/track_order.h"

#include <algorithm>
#include <span>

namespace korlix {
namespace {

// The entries of the track's Track-Info list that can name a sector of
// it, as the reader counts them; 0 when the block is not in the file.
std::int32_t listed_entries(const DiscImage& image, std::int32_t linear_track, std::span<const std::uint8_t> info) {
  // A negative count passes through and makes the caller's loop run no times.
  const std::int32_t listed = std::min<std::int32_t>(read_s8(info, TRACK_INFO_SECTOR_COUNT), SECTOR_INFO_MAX);
  if (image.format != ImageFormat::StandardDsk) return listed;
  return std::min(listed, standard_einstein_entries(info, image_track_bytes(image, linear_track)));
}

}  // namespace

std::array<std::int32_t, SECTORS_PER_TRACK> image_track_order(const DiscImage& image, std::int32_t linear_track) {
  std::array<std::int32_t, SECTORS_PER_TRACK> order{};
  std::array<bool, SECTORS_PER_TRACK> placed{};
  std::int32_t count = 0;
  const bool listed_track = layout_has_track_info(image.format) && image.data != nullptr && linear_track >= 0 &&
                            linear_track < std::min(image_tracks(image) * image_sides(image), TRACK_SIZE_ENTRIES) &&
                            image_track_bytes(image, linear_track) > 0;
  const std::int64_t start = listed_track ? image.track_start[static_cast<std::size_t>(linear_track)] : -1;
  // The whole block must lie within the data; the -1 of a track without a list fails here too.
  if (start >= 0 && start <= std::int64_t{image.data_size} - HEADER_BLOCK_BYTES) {
    const std::span<const std::uint8_t> info(image.data + start, HEADER_BLOCK_BYTES);
    const std::int32_t listed = listed_entries(image, linear_track, info);
    for (std::int32_t index = 0; index < listed; ++index) {
      const std::int32_t id = read_s8(info, sector_info_offset(index) + SECTOR_INFO_ID);
      // A list of 3, 1, 3, 12 places 3 and 1; the second pass then adds 0, 2 and 4 to 9.
      if (id < 0 || id >= SECTORS_PER_TRACK || placed[static_cast<std::size_t>(id)]) continue;
      placed[static_cast<std::size_t>(id)] = true;
      order[static_cast<std::size_t>(count++)] = id;
    }
  }
  for (std::int32_t id = 0; id < SECTORS_PER_TRACK; ++id) {
    if (!placed[static_cast<std::size_t>(id)]) order[static_cast<std::size_t>(count++)] = id;
  }
  return order;
}

}  // namespace korlix
