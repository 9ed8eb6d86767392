// Fetching a file's sectors by block, shared by GET, DELGET and COMP.
#include "image/file_sectors.h"

#include "base/record_sink.h"
#include "base/report.h"

namespace korlix {

// A directory entry can name any 16-bit block, and a block beyond the disc
// maps to a track the image does not hold: such a piece reads as
// never-written disc bytes, so a copy keeps its recorded length and a
// comparison still has 512 bytes to look at. A sector missing from its
// track, or cut short by the end of the file, arrives blank or padded with
// 0xE5; a sector whose Track-Info entry records a failed read arrives as the
// imaging program stored it. In each case the bytes are used, and said to
// be unsound.
FilePiece file_piece(DiscImage* image, TrackSector where) {
  const SectorLookup found = image_lookup_sector(image, where.track, where.sector);
  switch (found.source) {
    case SectorSource::Outside: return {blank_sector(), PieceStatus::OutsideImage};
    case SectorSource::Blank:
    case SectorSource::Padded: return {found.bytes, PieceStatus::MissingFromImage};
    case SectorSource::Recorded: break;
  }
  return {found.bytes, found.read_error ? PieceStatus::ReadError : PieceStatus::Sound};
}

void report_file_piece(const FilePiece& piece, TrackSector where) {
  if (piece.status == PieceStatus::Sound) return;
  sink_put(PieceWarning{where, piece.status});
  mark_run_failed();
}

const std::uint8_t* fetch_file_sector(DiscImage* image, TrackSector where) {
  const FilePiece piece = file_piece(image, where);
  // Every piece of every file comes through here; only a damaged one has
  // anything to say.
  if (piece.status != PieceStatus::Sound) report_file_piece(piece, where);
  return piece.bytes;
}

}  // namespace korlix
