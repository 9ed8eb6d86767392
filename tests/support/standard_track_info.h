// The standard Einstein Track-Info block, composed byte by byte here rather
// than by the image code, so that tests can check that code against it.
#pragma once

#include <cstdint>

#include "image/image_format.h"

namespace korlix::testing {

// The block of a sound track: its cylinder and side, ten 512-byte sectors
// with ids 0 to 9 in order, gap 3 of 78 and the filler byte 0.
HeaderBlock standard_track_info(std::int32_t cylinder, std::int32_t side);

}  // namespace korlix::testing
