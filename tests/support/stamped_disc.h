// A disc of the builder whose every sector is stamped with its place, so
// that a track or sector out of step shows.
#pragma once

#include <cstdint>

#include "discbuilder/disc_builder.h"

namespace korlix::testing {

// Byte 0 of each sector is its linear track, byte 1 its sector number; the
// other bytes run on from linear track x 10 + sector.
discbuilder::DiscBuilder stamped_disc(std::int32_t tracks, std::int32_t sides);

}  // namespace korlix::testing
