// The order in which a track's sectors pass under the head, for a picture
// of the disc that shows damage where it lies on the surface.
#pragma once

#include <array>
#include <cstdint>

#include "image/disc_image.h"

namespace korlix {

// Ids 0-9 of linear track `linear_track` of a memory image in the order
// the track holds them: a DSK track's as its Track-Info list gives them
// (the first entry of each id; other ids are not Einstein sectors), then
// the ids the list lacks, ascending. A RAW dump records no order: its
// sectors, and those of a track that is not in the image, come in id order.
std::array<std::int32_t, SECTORS_PER_TRACK> image_track_order(const DiscImage& image, std::int32_t linear_track);

}  // namespace korlix
