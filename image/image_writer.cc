// The disc image writer: creates a RAW dump or an extended DSK image, under
// a temporary name beside its own, writes it track by track, reads it back,
// and gives it its name only when it holds what was meant.
#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/console.h"
#include "base/memory.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "fileio/platform.h"
#include "image/disc_image.h"

namespace korlix {
namespace {

// The one report of a new image that could not be made, whatever step
// failed: the user knows the image by the path given, never by the
// temporary file's. Where a system call failed, the system's reason ends
// it; a file read back wrong has none to give.
void report_cannot_create(const char* path, SystemError failure) {
  std::string message = "Cannot create disc image '%s'";
  if (failure.code != 0) message += ": " + platform_error_text(failure);
  report_error(message.c_str(), path, ErrorClass::File);
}

const char* target_path(const DiscImage& image) {
  return image.source ? image.source->target.c_str() : nullptr;
}

std::int32_t linear_track_count(const DiscImage& image) {
  return std::clamp<std::int32_t>(image_tracks(image) * image_sides(image), 0, TRACK_SIZE_ENTRIES);
}

// What the file will hold: the Disk-Info block and each track as long as its
// table entry says (DSK), or 5120 bytes per linear track (RAW).
std::int64_t planned_length(const DiscImage& image) {
  const std::int32_t tracks = linear_track_count(image);
  if (image.format == ImageFormat::Raw) return std::int64_t{tracks} * TRACK_DATA_BYTES;
  std::int64_t length = HEADER_BLOCK_BYTES;
  for (std::int32_t track = 0; track < tracks; ++track) {
    length += std::int64_t{image.disk_info[static_cast<std::size_t>(DISK_INFO_TRACK_SIZES + track)]} *
              HEADER_BLOCK_BYTES;
  }
  return length;
}

// Keeps bytes for the file; image_finish hands them all to it in one write,
// and compares the file read back with them. Bytes beyond the declared
// length are refused: the Disk-Info block would not describe them, and the
// image fails at image_finish.
void write_bytes(DiscImage& image, std::span<const std::uint8_t> bytes) {
  if (static_cast<std::int64_t>(image.written.size() + bytes.size()) > image.planned_length) {
    image.written_beyond_plan = true;
    return;
  }
  image.written.insert(image.written.end(), bytes.begin(), bytes.end());
}

// Writes one side: a DSK track is its Track-Info block and then the data;
// a RAW track is the data alone.
void image_write_side(DiscImage& image, const ImageSide& side) {
  if (image.format == ImageFormat::Dsk) write_bytes(image, side.track_info);
  write_bytes(image, side.track_data);
}

// True when the closed file holds every byte meant, and the reader opens
// it with the layout and geometry meant. The reader prints nothing here,
// and opens the bytes kept for the write: the file was just found to hold
// exactly them. A RAW dump of a length the reader does not take (only the
// disc builder makes them, for tests) is compared byte for byte alone.
bool reads_back_as_written(const DiscImage& image, SystemError* failure) {
  const SinkSilence silence;
  if (!file_holds(image.source->unfinished.c_str(), image.written, failure)) return false;
  const bool readable =
      image.format == ImageFormat::Dsk || image_raw_can_hold(image_tracks(image), image_sides(image));
  if (!readable) return true;
  const DiscImagePtr back(image_open_buffer(image.written.data(), static_cast<std::int32_t>(image.written.size())));
  return back && back->format == image.format && image_tracks(*back) == image_tracks(image) &&
         image_sides(*back) == image_sides(image);
}

}  // namespace

DiscImage* image_create(const char* path, ImageFormat format, std::int32_t tracks,
                        std::int32_t sectors_per_cylinder) {
  const std::int32_t sides = sectors_per_cylinder <= SECTORS_PER_TRACK ? 1 : 2;
  std::array<std::uint8_t, TRACK_SIZE_ENTRIES> sizes{};
  std::fill_n(sizes.begin(), std::clamp<std::int32_t>(tracks * sides, 0, TRACK_SIZE_ENTRIES),
              static_cast<std::uint8_t>(DSK_TRACK_SIZE));
  DiscImagePtr image(image_create_sized(path, format, tracks, sides, sizes));
  if (!image) return nullptr;
  // The cylinders are kept as they are written: room for all of them now.
  // (A caller of image_write_file hands over a buffer of its own instead.)
  try {
    image->written.reserve(static_cast<std::size_t>(image->planned_length));
  } catch (const std::bad_alloc&) {
    report_error("Cannot allocate .DSK buffer", nullptr, ErrorClass::Resource);
    return nullptr;
  }
  return image.release();
}

DiscImage* image_create_sized(const char* path, ImageFormat format, std::int32_t tracks, std::int32_t sides,
                              std::span<const std::uint8_t> track_sizes) {
  std::unique_ptr<DiscImage> allocated = memory_new<DiscImage>();
  if (!allocated) {
    report_error("Cannot allocate .DSK buffer", nullptr, ErrorClass::Resource);
    return nullptr;
  }
  DiscImagePtr image(allocated.release());
  init_disk_info(image.get(), sides, tracks);
  // The Disk-Info block is written once, now, with the table asked for.
  std::fill_n(image->disk_info.begin() + DISK_INFO_TRACK_SIZES, TRACK_SIZE_ENTRIES, 0);
  std::copy_n(track_sizes.begin(), std::min<std::size_t>(track_sizes.size(), linear_track_count(*image)),
              image->disk_info.begin() + DISK_INFO_TRACK_SIZES);
  image->format = format;
  image->planned_length = planned_length(*image);
  // The line says what is being made; a failure to make it follows it.
  sink_put(CreatedImage{path != nullptr ? path : "", format, tracks, sides});
  SystemError failure;
  if (path != nullptr) image->source.reset(stream_create_beside(path, &failure));
  if (!image->source) {
    report_cannot_create(path, failure);
    return nullptr;
  }
  if (format == ImageFormat::Dsk) write_bytes(*image, image->disk_info);
  reset_track_info(image.get(), 0);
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

void image_write_track(DiscImage* image, std::span<const std::uint8_t> bytes) {
  if (image == nullptr || !image->source) return;
  write_bytes(*image, bytes);
}

void image_write_file(DiscImage* image, LoadedBytes&& file) {
  if (image == nullptr || !image->source) return;
  // Only the Disk-Info block is written before the caller's file takes the
  // place of the kept bytes; anything else would be lost, and the image is
  // failed at image_finish instead.
  const std::size_t disk_info = image->written.size();
  if (disk_info != (image->format == ImageFormat::Dsk ? image->disk_info.size() : 0)) {
    image->written_beyond_plan = true;
    return;
  }
  if (file.size() < disk_info) return;
  std::copy(image->written.begin(), image->written.end(), file.begin());
  image->written = std::move(file);
  if (static_cast<std::int64_t>(image->written.size()) > image->planned_length) image->written_beyond_plan = true;
}

bool image_finish(DiscImage* image) {
  if (image == nullptr || !image->source) return false;
  // Too few or too many bytes make a file that its own Disk-Info block (or
  // the RAW lengths) describe wrongly; a full disc or a file-size limit
  // shows at the flush or the close.
  const bool complete = !image->written_beyond_plan &&
                        static_cast<std::int64_t>(image->written.size()) == image->planned_length;
  // The whole image in one write (at most about 14.2 MB: it fits the
  // stream's sizes) rather than in pieces of the stream's buffer.
  if (complete) {
    stream_write_at_once(image->source.get(), image->written.data(),
                         static_cast<std::int32_t>(image->written.size()));
  }
  // The file as written, or else as read back, tells why it failed.
  const bool written = stream_complete(image->source.get());
  SystemError failure = stream_failure(image->source.get());
  if (!written || !complete || !reads_back_as_written(*image, &failure)) {
    report_cannot_create(target_path(*image), failure);
    return false;
  }
  image->read_back = true;
  return true;
}

std::span<const std::uint8_t> image_read_back(const DiscImage& image) {
  if (!image.read_back) return {};
  return image.written;
}

const char* image_new_file(const DiscImage& image) {
  if (!image.source || image.source->unfinished.empty()) return nullptr;
  return image.source->unfinished.c_str();
}

bool image_publish(DiscImage* image) {
  if (image == nullptr || !image->source) return false;
  if (!stream_publish(image->source.get())) {
    report_cannot_create(target_path(*image), stream_failure(image->source.get()));
    return false;
  }
  return true;
}

}  // namespace korlix
