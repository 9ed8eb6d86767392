// What COPY makes of a disc image, track by track, before anything is
// written: the bytes of each track of the new image and every loss on the
// way (sectors a DSK track holds that are not Einstein sectors, sectors
// the new image cannot hold as recorded). NEW and PUT start from such a
// copy too; new_image.h writes it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/records.h"
#include "commands/file_sectors.h"
#include "dosdir/directory.h"
#include "image/disc_image.h"

namespace korlix {

struct ImageCopy {
  ImageFormat format = ImageFormat::Dsk;
  std::int32_t tracks = 0;  // per side, as the Disk-Info block records them
  std::int32_t sides = 1;
  // The new image's file, built once and handed to the writer as it is:
  // for DSK the place of the Disk-Info block (the writer's to fill), then
  // each linear track, its Track-Info block and sector data (the track-size
  // entry is its length / 256); for RAW each track's 5120 bytes.
  // On a page boundary, as the loaded image is: copying between the two,
  // and the write of the file, go fastest so.
  LoadedBytes file;
  // Where each linear track starts in `file`, and after the last, where
  // the file ends: track t is [track_starts[t], track_starts[t + 1]).
  std::vector<std::size_t> track_starts;
  std::vector<CopyLoss> losses;  // in track order
};

// Every track of `source` (a memory image) in the geometry the reader
// finds, laid out for `format`. Prints nothing.
ImageCopy copy_image(DiscImage* source, ImageFormat format);

// A formatted, empty 40-track single-sided disc: every sector 0xE5.
ImageCopy blank_disc(ImageFormat format);

// The track-size table of a DSK copy.
std::vector<std::uint8_t> copy_track_sizes(const ImageCopy& copy);

// The 512 bytes of a sector of the copy, made a whole, sound sector (its
// status registers cleared, the sector added to a DSK track that lacks
// it), for the caller to fill.
std::span<std::uint8_t, SECTOR_BYTES> copy_sector_for_writing(ImageCopy& copy, TrackSector where);

// The bytes of a sector of the copy as the reader of the new image will
// give them (0xE5 when a DSK track lacks it).
std::span<const std::uint8_t, SECTOR_BYTES> copy_sector(const ImageCopy& copy, TrackSector where);

// Hands the run's sink each loss, in track order, each marking the run as
// failed.
void report_copy_losses(const ImageCopy& copy);

}  // namespace korlix
