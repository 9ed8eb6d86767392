#include "dosdir/new_image.h"

#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "base/settings.h"
#include "fileio/platform.h"

namespace korlix {

bool new_image_layout_agrees(const char* path) {
  if (raw_mode == 0 || !ends_with_ignoring_case(path, ".dsk")) return true;
  report_error("Disc image '%s' is named as a DSK image, but -raw asks for a RAW dump", path, ErrorClass::Syntax);
  return false;
}

bool new_image_name(const char* path, ImageFormat* layout) {
  // The link itself counts: writing through one would write elsewhere.
  if (platform_path_kind(path) != PathKind::Missing) {
    report_error("Disc image '%s' already exists", path, ErrorClass::File);
    return false;
  }
  // The name says what the file holds, to every program that opens it: a
  // RAW dump named .dsk (or a DSK image named .img) would be opened as the
  // other layout by whatever the user gives it to next.
  if (!new_image_layout_agrees(path)) return false;
  const std::string_view name = path;
  const bool raw_name = ends_with_ignoring_case(name, ".img") || ends_with_ignoring_case(name, ".raw");
  const bool dsk_name = ends_with_ignoring_case(name, ".dsk");
  *layout = raw_name || (!dsk_name && raw_mode != 0) ? ImageFormat::Raw : ImageFormat::Dsk;
  return true;
}

bool new_image_holds(ImageFormat layout, const DiscImage& source, const char* source_path) {
  if (layout != ImageFormat::Raw || image_raw_can_hold(image_tracks(source), image_sides(source))) return true;
  report_error("A RAW dump cannot hold the geometry of '%s'", source_path, ErrorClass::File);
  return false;
}

bool source_is_standard_disc(const DiscImage& image, const char* path) {
  if (image_tracks(image) == 40 && image_sides(image) == 1) return true;
  report_error("Disc image '%s' is not a 40 track, single sided disc", path, ErrorClass::File);
  return false;
}

DiscImagePtr new_image_start(const ImageCopy& copy, const char* path) {
  const std::vector<std::uint8_t> sizes = copy_track_sizes(copy);
  return DiscImagePtr(image_create_sized(path, copy.format, copy.tracks, copy.sides, sizes));
}

namespace {

// The finished file's directory, from the bytes the writer read back,
// loads as the directory loader of every command loads it, and the caller
// finds in it what it meant to write.
bool directory_reads_back(const DiscImage& image, const ReadBackCheck& matches) {
  const SinkSilence silence;
  const std::span<const std::uint8_t> file = image_read_back(image);
  const DiscImagePtr back(image_open_buffer(file.data(), static_cast<std::int32_t>(file.size())));
  const DirectoryPtr dir(dir_load(back.get(), false));
  if (dir == nullptr) return false;
  return !matches || matches(dir.get(), back.get());
}

}  // namespace

bool new_image_complete(DiscImage* image, ImageCopy&& copy, const char* path, const ReadBackCheck& matches) {
  // The copy's file is the writer's from here: its bytes are written as
  // they are and kept by the writer to compare the file read back with.
  image_write_file(image, std::move(copy.file));
  if (!image_finish(image)) return false;
  if (!directory_reads_back(*image, matches)) {
    report_error("Cannot create disc image '%s'", path, ErrorClass::File);
    return false;
  }
  return image_publish(image);
}

void new_image_made(const ImageCopy& copy, const char* path) {
  sink_put(ImageMade{path != nullptr ? path : "", !copy.losses.empty()});
}

}  // namespace korlix
