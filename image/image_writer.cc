// The disc image writer: creates a RAW dump or an extended DSK image and
// writes it cylinder by cylinder from the image's two side records.
#include <algorithm>
#include <cstdint>

#include "base/memory.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "image/disc_image.h"

namespace korlix {
namespace {

// Writes one side: a DSK track is its Track-Info block and then the data;
// a RAW track is the data alone.
void image_write_side(DiscImage& image, const ImageSide& side) {
  FileStream* stream = image.source.get();
  if (image.format == ImageFormat::Dsk) stream_write(stream, side.track_info.data(), HEADER_BLOCK_BYTES);
  stream_write(stream, side.track_data.data(), TRACK_DATA_BYTES);
}

}  // namespace

DiscImage* image_create(const char* path, ImageFormat format, std::int32_t tracks,
                        std::int32_t sectors_per_cylinder) {
  std::unique_ptr<DiscImage> allocated = memory_new<DiscImage>();
  if (!allocated) {
    report_error("Cannot allocate .DSK buffer", nullptr, ErrorClass::Resource);
    return nullptr;
  }
  DiscImagePtr image(allocated.release());
  if (path != nullptr) image->source.reset(stream_open(path, STREAM_WRITE));
  if (!image->source) {
    report_error("Cannot create disc image '%s'", path, ErrorClass::File);
    return nullptr;
  }
  const std::int32_t sides = sectors_per_cylinder <= SECTORS_PER_TRACK ? 1 : 2;
  init_disk_info(image.get(), sides, tracks);
  image->format = format;
  // The Disk-Info block is written once, now, with the counts asked for; it
  // is never brought up to date with what the caller goes on to write.
  if (format == ImageFormat::Dsk)
    stream_write(image->source.get(), image->disk_info.data(), HEADER_BLOCK_BYTES);
  reset_track_info(image.get(), 0);
  sink_put(CreatedImage{path, format, tracks, sides});
  return image.release();
}

void init_disk_info(DiscImage* image, std::int32_t sides, std::int32_t tracks) {
  if (image == nullptr) return;
  HeaderBlock& info = image->disk_info;
  info.fill(0);
  std::copy(DSK_SIGNATURE.begin(), DSK_SIGNATURE.end(), info.begin());
  // The rest of the 14-byte creator field, the text's NUL included, stays
  // zero from the fill.
  std::copy(DSK_CREATOR.begin(), DSK_CREATOR.end(), info.begin() + DISK_INFO_CREATOR);
  info[DISK_INFO_TRACKS] = static_cast<std::uint8_t>(tracks);
  info[DISK_INFO_SIDES] = static_cast<std::uint8_t>(sides);
  // The table has 204 entries; a larger disc than that cannot be described,
  // and the entries must not spill past the block.
  const std::int64_t linear_tracks =
      std::clamp<std::int64_t>(std::int64_t{tracks} * sides, 0, TRACK_SIZE_ENTRIES);
  std::fill_n(info.begin() + DISK_INFO_TRACK_SIZES, linear_tracks, static_cast<std::uint8_t>(DSK_TRACK_SIZE));
}

void image_write_cylinder(DiscImage* image) {
  if (image == nullptr || !image->source) return;
  image_write_side(*image, image->side[0]);
  if (image_sides(*image) == 2) image_write_side(*image, image->side[1]);
  // The writer counts cylinders in next_track; the blocks are made ready
  // for the next cylinder, the data is left for the caller to overwrite.
  ++image->next_track;
  reset_track_info(image, image->next_track);
}

}  // namespace korlix
