// What a picture of a disc shows, as plain data: for every sector what it
// holds and in what state the image has it, for every file what CHECK says
// of it, and the disc's deleted files and the reader's findings. DRAW
// gathers it (commands/draw_model.cc), which reads the disc through the
// image, directory and check layers; the picture and page renderers
// (render/) draw it and never read a disc themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/records.h"

namespace korlix {

// What a sector holds, in the order in which one kind wins over the next
// where several apply.
enum class SectorHolds : std::int32_t {
  System,          // the reserved cylinders the reader passes before the directory
  Directory,       // one of the four sectors the directory loader reads
  File,            // bytes of one file, within its record count
  PastEnd,         // a sector of a block one file names, past the file's last record
  Shared,          // a sector of a block that two or more files name
  BeyondDataArea,  // past the last whole block of the data area
  Free,
};

inline constexpr std::int32_t PICTURE_SECTORS = 10;  // ids 0-9 of every track side

// One file's claim on a sector: the file (its place in DiscPicture::files)
// and, unless past its end, the bytes of it the sector holds.
struct SectorClaim {
  std::int32_t file = 0;
  bool past_end = false;
  std::int32_t first_byte = 0;
  std::int32_t last_byte = 0;

  bool operator==(const SectorClaim&) const = default;
};

struct PictureSector {
  std::int32_t sector = 0;  // its id, 0-9
  SectorHolds holds = SectorHolds::Free;
  // How a read of it fares: sound, read with an error, missing from its
  // track, or on a track outside the image.
  PieceStatus state = PieceStatus::Sound;
  // The files whose blocks hold it, in file order (also under the system
  // tracks or the directory, where a damaged entry may point).
  std::vector<SectorClaim> claims;

  bool operator==(const PictureSector&) const = default;
};

// One side of one cylinder: its ten sectors in the order they pass under
// the head (a DSK track's Track-Info order, a RAW dump's id order).
struct PictureTrack {
  std::int32_t linear = 0;  // cylinder x sides + side
  std::int32_t cylinder = 0;
  std::int32_t side = 0;
  std::array<PictureSector, PICTURE_SECTORS> sectors{};

  bool operator==(const PictureTrack&) const = default;
};

// A live file with CHECK's verdict on it.
struct PictureFile {
  RecordName name{};  // its extent 0 entry
  std::int32_t user = 0;
  std::int32_t bytes = 0;
  bool read_only = false;
  bool system = false;
  CheckVerdict verdict = CheckVerdict::Ok;
  std::vector<FileProblem> problems;

  bool operator==(const PictureFile&) const = default;
};

struct DiscPicture {
  std::string path;  // as the archive's "Image:" line shows it
  bool found_in_folder = false;  // the path holds a part found in a folder
  // False when the image could not be read: then `errors` says why and
  // nothing below it is filled in.
  bool readable = false;
  std::vector<ErrorReport> errors;
  std::vector<ReaderWarning> warnings;
  ImageFormat format = ImageFormat::Unknown;
  std::int32_t tracks = 0;  // per side, as the header gives them
  std::int32_t sides = 0;   // 1 or 2 as the picture draws them
  std::vector<PictureTrack> track_sides;  // linear order
  std::vector<PictureFile> files;        // file order
  std::vector<DirFile> deleted;          // as DELDIR lists them
  std::vector<DirectorySectorFinding> directory_sectors;
  std::vector<OrphanExtents> orphans;
  std::int32_t damaged_files = 0;

  // CHECK would fail the disc: a damaged file or directory, or no reading.
  bool has_errors() const {
    return !readable || !errors.empty() || damaged_files > 0 || !directory_sectors.empty() || !orphans.empty();
  }
};

}  // namespace korlix
