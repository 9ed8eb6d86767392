// Fetching a file's sectors by block, shared by GET, DELGET and COMP.
#pragma once

#include <cstdint>

#include "dosdir/directory.h"
#include "image/disc_image.h"

namespace korlix {

// The 512 bytes at `where`; for a track outside the image prints
// "  + Track %02d, sector %02d is outside the disc image" and gives the
// blank sector. Never null.
const std::uint8_t* fetch_file_sector(DiscImage* image, TrackSector where);

}  // namespace korlix
