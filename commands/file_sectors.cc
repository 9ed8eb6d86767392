// Fetching a file's sectors by block, shared by GET, DELGET and COMP.
#include "commands/file_sectors.h"

#include "base/console.h"

namespace korlix {

// A directory entry can name any 16-bit block, and a block beyond the disc
// maps to a track the image does not hold. Such a piece is announced and
// read as never-written disc bytes, so a copy keeps its recorded length and
// a comparison still has 512 bytes to look at.
const std::uint8_t* fetch_file_sector(DiscImage* image, TrackSector where) {
  const std::uint8_t* sector = image_sector_at(image, where.track, where.sector);
  if (sector != nullptr) return sector;
  console_printf("  + Track %02d, sector %02d is outside the disc image\n", where.track, where.sector);
  return blank_sector();
}

}  // namespace korlix
