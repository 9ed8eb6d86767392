// The standard DSK layout, the older form of the extended one that older
// emulators and libdsk's dsktrans write: one track length for every track
// in the Disk-Info block, and each sector as long as its track's size code
// says. KORLIX reads it and never writes it, so the builder writes it here
// byte by byte, its own witness of the layout, without the image code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "discbuilder/disc_builder.h"

namespace korlix::discbuilder {

// The signatures that programs writing the layout put at the start of its
// Disk-Info block.
inline const std::string CPCEMU_SIGNATURE = "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
inline const std::string PLUS3_SIGNATURE = "MV - CPCEMU +3 Disk Image";
inline const std::string CPC_FORMAT_SIGNATURE = "MV - CPC format Disk Image";

struct StandardDskShape {
  std::string signature = CPCEMU_SIGNATURE;  // at most 34 bytes, NULs after it
  // Every track's length, its Track-Info block included (Disk-Info bytes
  // 50-51): the block and ten 512-byte sectors unless given. A shorter one
  // cuts the last sectors' data off each track (its list still names them);
  // a longer one pads each track with the filler byte.
  std::int32_t track_bytes = 256 + 10 * 512;
  std::uint16_t entry_length = 0;  // bytes 6-7 of each list entry, unused by the layout
};

// The disc's image in the standard DSK layout: each linear track's
// Track-Info block (its cylinder and side, size code 2, ten sectors with
// ids 0 to 9 in order, gap 3 of 82, filler 0xE5) and its sectors' data.
std::vector<std::uint8_t> standard_dsk(const DiscBuilder& disc, const StandardDskShape& shape = {});

// Where linear track `linear_track` of a standard DSK image starts, for its
// track length (Disk-Info bytes 50-51 as they stand).
std::size_t standard_dsk_track_offset(std::span<const std::uint8_t> dsk, std::int32_t linear_track);

// Sets the size code (Track-Info byte 20) of one track of a standard DSK
// image; the track's data stays as it was.
void standard_dsk_set_size_code(std::vector<std::uint8_t>& dsk, std::int32_t linear_track, std::uint8_t code);

}  // namespace korlix::discbuilder
