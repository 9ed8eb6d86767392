// Fetching a file's sectors by block, shared by GET, DELGET and COMP: what
// each 512-byte piece of a file holds, and the warning for a piece that the
// image could not supply as recorded.
#pragma once

#include <cstdint>

#include "base/records.h"
#include "image/disc_image.h"

namespace korlix {

// PieceStatus, what the image says of a piece, is one of the values the
// records carry (base/records.h).
struct FilePiece {
  const std::uint8_t* bytes;  // 512 bytes to use: never null (blank when outside)
  PieceStatus status;
};

// The piece at `where` (as block_sector gives it) and what the image says
// about it. Prints nothing.
FilePiece file_piece(DiscImage* image, TrackSector where);

// For a piece that is not sound, hands the run's sink its PieceWarning,
// naming the track and sector of `where`, and marks the run as failed.
// Nothing for a sound piece.
void report_file_piece(const FilePiece& piece, TrackSector where);

// file_piece, its warning handed on; the bytes to use.
const std::uint8_t* fetch_file_sector(DiscImage* image, TrackSector where);

}  // namespace korlix
