// The disc image reader: opening and recognising an image, and reading it
// cylinder by cylinder (image_sectors.cc reaches single sectors).
#include "image/disc_image.h"

#include <algorithm>
#include <cstdint>

#include "base/memory.h"
#include "base/record_sink.h"
#include "base/report.h"

namespace korlix {
namespace {

using TrackData = std::array<std::uint8_t, TRACK_DATA_BYTES>;

// The bytes of a side that was not read: every one the blank byte.
constexpr TrackData BLANK_TRACK = [] {
  TrackData blank{};
  blank.fill(BLANK_BYTE);
  return blank;
}();

// A RAW dump carries no header, so its length is the only clue to its
// geometry. The table ends in a null row.
struct RawGeometry {
  std::int32_t linear_tracks;
  std::int32_t tracks_per_side;
  std::int32_t sides;
};
constexpr RawGeometry RAW_GEOMETRIES[] = {{40, 40, 1}, {80, 80, 1}, {160, 80, 2}, {0, 0, 0}};

const RawGeometry* find_raw_geometry(std::int32_t linear_tracks) {
  for (const RawGeometry* row = RAW_GEOMETRIES; row->linear_tracks != 0; ++row) {
    if (row->linear_tracks == linear_tracks) return row;
  }
  return nullptr;
}

// No image can use a byte beyond about 14.2 MB (204 tracks of at most 255
// units of 256 bytes, then the longest sector list; a standard DSK's 204
// tracks of at most 65535 bytes reach less far), so at most this much of a
// file is ever read.
constexpr std::int64_t IMAGE_READ_LIMIT = 16 * 1024 * 1024;

// A zeroed image owned by the caller, or null after a report.
DiscImagePtr image_alloc() {
  std::unique_ptr<DiscImage> image = memory_new<DiscImage>();
  if (!image) report_error("Cannot allocate DSK buffer", nullptr, ErrorClass::Resource);
  return DiscImagePtr(image.release());
}

// Connects the image to its file: loaded into the image's own storage, or
// through a read stream. False when the file cannot be had. Of a file too
// long to be an image only the first 256 bytes are loaded, enough to tell
// the layouts apart: a RAW dump that long is refused by its length, and only
// for a DSK image is the part that the reader can reach loaded after all.
bool attach_file(DiscImage& image, const char* path, bool load_whole) {
  if (path == nullptr) return false;
  if (!load_whole) {
    image.source.reset(stream_open(path, STREAM_READ));
    image.file_length = stream_size(image.source.get());
    return image.source != nullptr;
  }
  if (!file_load_bounded(path, IMAGE_READ_LIMIT, HEADER_BLOCK_BYTES, image.storage, image.file_length)) return false;
  if (image.file_length > IMAGE_READ_LIMIT && layout_has_track_info(image_signature_layout(image.storage)) &&
      !file_load_bounded(path, IMAGE_READ_LIMIT, IMAGE_READ_LIMIT, image.storage, image.file_length)) {
    return false;
  }
  image.data = image.storage.data();
  image.data_size = static_cast<std::int32_t>(image.storage.size());
  return true;
}

// Checks a RAW dump's length and writes its geometry over disk_info.
// False after a report.
bool check_raw_length(DiscImage& image, std::int64_t length) {
  if (length % SECTOR_BYTES != 0) {
    report_error("Disc image contains incomplete sectors", nullptr, ErrorClass::File);
    return false;
  }
  if ((length / SECTOR_BYTES) % SECTORS_PER_TRACK != 0) {
    report_error("Disc image contains incomplete tracks", nullptr, ErrorClass::File);
    return false;
  }
  // Every count outside the table is refused with this one message, even
  // counts smaller than a real disc.
  const std::int64_t linear_tracks = length / TRACK_DATA_BYTES;
  const RawGeometry* geometry =
      linear_tracks <= TRACK_SIZE_ENTRIES ? find_raw_geometry(static_cast<std::int32_t>(linear_tracks)) : nullptr;
  if (geometry == nullptr) {
    report_error("Disc image is too big", nullptr, ErrorClass::File);
    return false;
  }
  image.disk_info[DISK_INFO_TRACKS] = static_cast<std::uint8_t>(geometry->tracks_per_side);
  image.disk_info[DISK_INFO_SIDES] = static_cast<std::uint8_t>(geometry->sides);
  std::fill_n(image.disk_info.begin() + DISK_INFO_TRACK_SIZES, geometry->linear_tracks,
              static_cast<std::uint8_t>(RAW_TRACK_SIZE));
  return true;
}

// Sums the track lengths into track_start: where each linear track starts,
// after the Disk-Info block of a DSK image. The lengths are signed and may
// point anywhere, even before the start of the file; every offset made
// from them is checked before any byte is read.
void index_tracks(DiscImage& image) {
  std::int64_t start = image.format == ImageFormat::Raw ? 0 : HEADER_BLOCK_BYTES;
  for (std::size_t track = 0; track < image.track_start.size(); ++track) {
    image.track_start[track] = start;
    start += image_track_bytes(image, static_cast<std::int32_t>(track));
  }
}

// Recognises the layout from the first 256 bytes and, for a RAW dump,
// checks its length. False after a report; the caller releases the image.
bool image_detect(DiscImage& image) {
  if (image_read_bytes(&image, image.disk_info.data(), HEADER_BLOCK_BYTES) < HEADER_BLOCK_BYTES) {
    report_error("Disc image is too small", nullptr, ErrorClass::File);
    return false;
  }
  const ImageFormat signed_layout = image_signature_layout(image.disk_info);
  if (layout_has_track_info(signed_layout)) {
    image.format = signed_layout;
    // A standard DSK track shorter than its Track-Info block cannot be one;
    // such a header would have every track overlap the next.
    if (signed_layout == ImageFormat::StandardDsk &&
        read_le16(image.disk_info, DISK_INFO_TRACK_BYTES) < HEADER_BLOCK_BYTES) {
      report_error("Disc image contains incomplete tracks", nullptr, ErrorClass::File);
      return false;
    }
    // The cursor now stands on the first Track-Info block; nothing more of
    // a DSK image is checked before it is read.
    index_tracks(image);
    return true;
  }
  image.format = ImageFormat::Raw;
  // A RAW dump's first track is its first byte: the 256 bytes just read
  // are sector data.
  image_rewind(&image);
  if (!check_raw_length(image, image.file_length)) return false;
  index_tracks(image);
  return true;
}

// Moves the read cursor on by count bytes without keeping them. True when
// the file held them all; otherwise the cursor ends at the end of the file.
bool image_skip_bytes(DiscImage& image, std::int32_t count) {
  if (count <= 0) return true;
  if (image.source) {
    FileStream* stream = image.source.get();
    const std::int32_t position = stream_seek(stream, 0, 1);
    if (count > stream_size(stream) - position) {
      stream_seek(stream, 0, 2);
      return false;
    }
    stream_seek(stream, count, 1);
    return true;
  }
  const std::int64_t remaining = std::int64_t{image.data_size} - image.read_position;
  if (count > remaining) {
    image.read_position = std::max(image.read_position, image.data_size);
    return false;
  }
  image.read_position += count;
  return true;
}

// Reads one side of linear track next_track: its Track-Info block into
// track_info (DSK; null for RAW, whose tracks have none) and its data into
// `side`, or past its data when side is null. True when the whole track
// arrived. Where all 5120 bytes lie in a memory image the side points at
// them there, which is what copying them would give: a directory is read
// from four sectors of its cylinder, and copying the whole track would
// cost more than reading those. Otherwise they are copied into the side's buffer,
// whose bytes that the file does not reach stay blank.
bool image_read_side(DiscImage& image, HeaderBlock* track_info, ImageSide* side) {
  std::int32_t data_length = TRACK_DATA_BYTES;
  if (track_info != nullptr) {
    // An entry of 0 is a track the file does not hold (a read of some
    // tracks alone lists the others so): nothing of the file is its, and
    // the next track's block stays under the cursor.
    if (image_track_bytes(image, image.next_track) == 0) return false;
    if (image_read_bytes(&image, track_info->data(), HEADER_BLOCK_BYTES) < HEADER_BLOCK_BYTES) return false;
    // The table entry counts the Track-Info block and the data together, in
    // units of 256 bytes. Entry 1 and negative entries leave no data to
    // read.
    const std::int64_t track_bytes = image_track_bytes(image, image.next_track);
    if (track_bytes <= HEADER_BLOCK_BYTES) return false;
    data_length = static_cast<std::int32_t>(track_bytes - HEADER_BLOCK_BYTES);
  }
  // Passing over the data ends where reading it would, at the end of the
  // file when the file is short.
  if (side == nullptr) return image_skip_bytes(image, data_length);
  const std::int32_t buffered = std::min(data_length, TRACK_DATA_BYTES);
  const bool whole_in_memory = !image.source && image.data != nullptr && image.read_position >= 0 &&
                               image.data_size - image.read_position >= TRACK_DATA_BYTES;
  if (buffered == TRACK_DATA_BYTES && whole_in_memory) {
    side->bytes_in_place = image.data + image.read_position;
    image.read_position += TRACK_DATA_BYTES;
  } else {
    side->bytes_in_place = nullptr;
    side->track_data.fill(BLANK_BYTE);
    if (image_read_bytes(&image, side->track_data.data(), buffered) != buffered) return false;
  }
  // A longer track cannot fit the side buffer; passing over its excess
  // keeps the next track's Track-Info block under the cursor.
  return image_skip_bytes(image, data_length - buffered);
}

}  // namespace

bool image_raw_can_hold(std::int32_t tracks, std::int32_t sides) {
  const RawGeometry* row = find_raw_geometry(tracks * sides);
  return row != nullptr && row->tracks_per_side == tracks && row->sides == sides;
}

std::int32_t image_tracks(const DiscImage& image) { return read_s8(image.disk_info, DISK_INFO_TRACKS); }

std::int32_t image_sides(const DiscImage& image) { return read_s8(image.disk_info, DISK_INFO_SIDES); }

std::int32_t image_track_size(const DiscImage& image, std::int32_t linear_track) {
  if (linear_track < 0 || linear_track >= TRACK_SIZE_ENTRIES) return 0;
  return read_s8(image.disk_info, static_cast<std::size_t>(DISK_INFO_TRACK_SIZES + linear_track));
}

std::int64_t image_track_bytes(const DiscImage& image, std::int32_t linear_track) {
  if (image.format != ImageFormat::StandardDsk) {
    return std::int64_t{image_track_size(image, linear_track)} * HEADER_BLOCK_BYTES;
  }
  // One length for every track the header declares; the bytes after them,
  // and the table that an extended DSK keeps here, mean nothing.
  const std::int32_t declared = std::clamp(image_tracks(image) * image_sides(image), 0, TRACK_SIZE_ENTRIES);
  if (linear_track < 0 || linear_track >= declared) return 0;
  return read_le16(image.disk_info, DISK_INFO_TRACK_BYTES);
}

DiscImage* image_open(const char* path, bool load_whole) {
  DiscImagePtr image = image_alloc();
  if (!image) return nullptr;
  if (!attach_file(*image, path, load_whole)) {
    report_error("Cannot open disc image '%s'", path, ErrorClass::File);
    return nullptr;
  }
  if (!image_detect(*image)) return nullptr;
  sink_put(OpenedImage{path, image->format, image_tracks(*image), image_sides(*image)});
  return image.release();
}

DiscImage* image_open_buffer(const std::uint8_t* buffer, std::int32_t length) {
  DiscImagePtr image = image_alloc();
  if (!image) return nullptr;
  image->data = buffer;
  image->data_size = buffer != nullptr ? std::max(length, 0) : 0;
  image->file_length = image->data_size;
  if (!image_detect(*image)) return nullptr;
  return image.release();
}

void image_close(DiscImage* image) {
  if (image == nullptr) return;
  // Closing the stream flushes what a writer still holds; loaded data goes
  // with the image's storage, and borrowed data is never the image's.
  image->source.reset();
  delete image;
}

std::int32_t image_read_bytes(DiscImage* image, std::uint8_t* destination, std::int32_t count) {
  if (image == nullptr || destination == nullptr || count <= 0) return 0;
  if (image->source) return stream_read(image->source.get(), destination, count);
  if (image->data == nullptr || image->read_position < 0 || image->read_position >= image->data_size)
    return 0;
  const std::int32_t delivered = std::min(count, image->data_size - image->read_position);
  std::copy_n(image->data + image->read_position, delivered, destination);
  image->read_position += delivered;
  return delivered;
}

void image_rewind(DiscImage* image) {
  if (image == nullptr) return;
  // The first Track-Info block of a DSK file follows its Disk-Info block; a
  // RAW dump starts with track data.
  const std::int32_t first_track = layout_has_track_info(image->format) ? HEADER_BLOCK_BYTES : 0;
  image->next_track = 0;
  if (image->source) {
    stream_seek(image->source.get(), first_track, 0);
  } else {
    image->read_position = first_track;
  }
}

namespace {

// image_read_cylinder, keeping the sides' data (keep_data) or passing over
// it.
void read_cylinder(DiscImage* image, bool keep_data) {
  if (image == nullptr) return;
  // A side not read (the second of a one-sided disc, or one whose
  // Track-Info block is missing) is blank.
  for (ImageSide& side : image->side) {
    if (keep_data) side.bytes_in_place = BLANK_TRACK.data();
    side.read_in_full = false;
  }
  // Linear tracks run two to a cylinder on a two-sided disc; any other
  // sides value is read as one side.
  const bool two_sides = image_sides(*image) == 2;
  const std::int32_t cylinder = two_sides ? image->next_track / 2 : image->next_track;
  const bool dsk = layout_has_track_info(image->format);
  bool valid = true;
  for (std::int32_t side = 0; side < (two_sides ? 2 : 1); ++side) {
    ImageSide& record = image->side[static_cast<std::size_t>(side)];
    record.read_in_full =
        image_read_side(*image, dsk ? &record.track_info : nullptr, keep_data ? &record : nullptr);
    if (!record.read_in_full) valid = false;
    ++image->next_track;
  }
  // A RAW track has no Track-Info block of its own, and a damaged one is
  // not to be trusted; both get the block an Einstein track would carry.
  if (!valid || !dsk) reset_track_info(image, cylinder);
  if (!valid) sink_put(ReaderWarning{ReaderWarningKind::TrackInvalid, cylinder, 0});
}

}  // namespace

void image_read_cylinder(DiscImage* image) { read_cylinder(image, true); }

void image_pass_cylinder(DiscImage* image) { read_cylinder(image, false); }

void reset_track_info(DiscImage* image, std::int32_t cylinder) {
  if (image == nullptr) return;
  make_track_info(image->side[0].track_info, cylinder, 0);
  make_track_info(image->side[1].track_info, cylinder, 1);
}

}  // namespace korlix
