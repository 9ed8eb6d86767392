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
#include "image/file_sectors.h"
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

// True when linear track `track` of a DSK image lists sectors that are not
// Einstein sectors (ids 0-9 of 512 bytes), which a copy leaves out.
bool track_holds_foreign_sectors(const DiscImage& source, std::int32_t track);

// One sector of a new image made sector by sector: its 512 bytes, or null
// for a sector the image lacks (a DSK track leaves it out of its list, a
// RAW dump holds 0xE5 there), and the status registers its DSK entry
// records.
struct NewSector {
  const std::uint8_t* bytes = nullptr;
  std::uint8_t status1 = 0;
  std::uint8_t status2 = 0;
};

// A new image of `tracks` per side and `sides` from its sectors, linear
// track by linear track, ten each (sector id i of track t at t x 10 + i):
// each DSK track lists the sectors it holds in id order under its standard
// Track-Info block, as a copy of a RAW dump does. Its Disk-Info block is
// filled in, so that the reader can open the file as it stands.
ImageCopy copy_from_sectors(ImageFormat format, std::int32_t tracks, std::int32_t sides,
                            std::span<const NewSector> sectors);

// The track-size table of a DSK copy.
std::vector<std::uint8_t> copy_track_sizes(const ImageCopy& copy);

// The 512 bytes of a sector of the copy, made a whole, sound sector (its
// status registers cleared, the sector added to a DSK track that lacks
// it), for the caller to fill.
std::span<std::uint8_t, SECTOR_BYTES> copy_sector_for_writing(ImageCopy& copy, TrackSector where);

// Hands the run's sink each loss, in track order, each marking the run as
// failed.
void report_copy_losses(const ImageCopy& copy);

}  // namespace korlix
