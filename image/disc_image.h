// The disc image reader and writer: one open Einstein disc image, read
// cylinder by cylinder or sector by sector, or written cylinder by cylinder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fileio/file_stream.h"
#include "image/image_format.h"

namespace korlix {

// One side of the loaded cylinder.
struct ImageSide {
  HeaderBlock track_info{};                               // as read, or the standard block
  std::array<std::uint8_t, TRACK_DATA_BYTES> track_data{};  // entry i of the list at i x 512
  // The side's bytes when they are not in track_data: the memory image's
  // own, where the reader found the side's 5120 bytes whole in it, or a
  // blank track for a side that was not read. Null: track_data holds them
  // (the writer's sides, and a side read short or through a stream).
  const std::uint8_t* bytes_in_place = nullptr;
  bool read_in_full = false;  // the last image_read_cylinder read this side whole
};

// The 5120 bytes of a side of the loaded cylinder, entry i of its list at
// i x 512, wherever they are.
inline const std::uint8_t* side_bytes(const ImageSide& side) {
  return side.bytes_in_place != nullptr ? side.bytes_in_place : side.track_data.data();
}

struct DiscImage {
  FileStreamPtr source;               // read stream (or the writer's stream); null in memory
  LoadedBytes storage;                // the loaded file when the image owns it
  const std::uint8_t* data = nullptr; // whole image file in memory, or null
  std::int32_t data_size = 0;
  // Length of the whole file: more than data_size when only the start of a
  // file too long to be an image was loaded.
  std::int64_t file_length = 0;
  std::int32_t read_position = 0;     // next byte image_read_bytes delivers (memory)
  ImageFormat format = ImageFormat::Unknown;
  std::int32_t next_track = 0;        // reader: linear track; writer: cylinders written
  HeaderBlock disk_info{};
  // Where each linear track starts, in bytes from the start of the file:
  // the lengths of the tracks before it, summed once when the layout is
  // recognised, since every sector fetched by block needs it.
  std::array<std::int64_t, TRACK_SIZE_ENTRIES> track_start{};
  std::array<ImageSide, 2> side{};
  // A sector that runs past the end of the file is handed out from here,
  // its missing bytes 0xE5.
  std::array<std::uint8_t, SECTOR_BYTES> partial_sector{};
  // Writer: every byte handed to the new file, to compare the file with
  // once it is closed, and the length the geometry and table declared.
  LoadedBytes written;
  bool read_back = false;  // image_finish found the file to hold `written`
  std::int64_t planned_length = 0;
  bool written_beyond_plan = false;  // the caller wrote more than declared
};

// Tracks per side and sides, signed 8-bit fields of the Disk-Info block.
std::int32_t image_tracks(const DiscImage& image);
std::int32_t image_sides(const DiscImage& image);
// True when a RAW dump of this geometry opens as it: 40 tracks on one
// side, 80 on one, 80 on two. The length of a dump is all it has to say.
bool image_raw_can_hold(std::int32_t tracks, std::int32_t sides);
// Track-size table entry of a linear track (signed), 0 outside the table;
// a standard DSK has no table (image_track_bytes gives its tracks' length).
std::int32_t image_track_size(const DiscImage& image, std::int32_t linear_track);
// The length in bytes of a linear track, its Track-Info block included
// (DSK): its table entry times 256, or for a standard DSK the one length
// of the Disk-Info block for each of the tracks x sides tracks. 0 or less
// for a track that holds no data.
std::int64_t image_track_bytes(const DiscImage& image, std::int32_t linear_track);

// Opens the image file at path: whole into memory (load_whole) or through a
// read stream, and hands the run's sink an OpenedImage. Null after a
// report. The caller releases the image with image_close.
DiscImage* image_open(const char* path, bool load_whole);
// An image over the caller's buffer, which the image never releases (its
// data is the caller's, its storage stays empty).
DiscImage* image_open_buffer(const std::uint8_t* buffer, std::int32_t length);
void image_close(DiscImage* image);

struct ImageCloser {
  void operator()(DiscImage* image) const { image_close(image); }
};
using DiscImagePtr = std::unique_ptr<DiscImage, ImageCloser>;

std::int32_t image_read_bytes(DiscImage* image, std::uint8_t* destination, std::int32_t count);

// There are two ways to a sector, and both stay, because what the commands
// say of a damaged disc depends on each of them.
// - In order, cylinder by cylinder (image_read_cylinder, image_find_sector),
//   as a drive reads: each track's Track-Info block is taken where the
//   track before it ended, a side keeps ten 512-byte sectors whatever the
//   list's lengths say, and a track that cannot be read in full is reset to
//   the standard Einstein block with a warning. The directory and COMP's
//   system sectors are read this way, with the reader's warnings.
// - Directly (image_sector_at): the track-size table places the track and
//   the Track-Info list, with each sector's own length, places the sector;
//   a sector the list lacks is the blank sector, without a word. File data
//   is read this way.
// A standard DSK is read both ways as an extended one whose tracks are all
// of its one length and whose sectors are all of its tracks' size code; of
// a track, only 512-byte sectors whose data ends within the track are
// found (standard_einstein_entries), the others are missing.
// On a sound disc both give the same bytes. On a damaged one (a cut file,
// a table entry that disagrees with its track, sectors of other lengths)
// they differ, and one rule for both would change the listings, copies and
// comparisons of such discs.

// Puts the read cursor back on the first track: the next
// image_read_cylinder reads cylinder 0 again.
void image_rewind(DiscImage* image);
// Loads the next cylinder into image->side; a side that cannot be read
// whole gets a ReaderWarning (TrackInvalid).
void image_read_cylinder(DiscImage* image);
// As image_read_cylinder, with the same Track-Info blocks, flags, cursor and
// warnings, but without the sides' data, which holds nothing of use until
// the next image_read_cylinder: for a reader on its way to a later
// cylinder, which need not copy the tracks it passes.
void image_pass_cylinder(DiscImage* image);
// Logical sector 0-9 (side 0) or 10-19 (side 1) of the loaded cylinder;
// never null (the blank sector, with a ReaderWarning, SectorNotFound, when
// it is missing). `reported_cylinder` only labels that warning: the sector
// comes from whichever cylinder was loaded last.
const std::uint8_t* image_find_sector(DiscImage* image, std::int32_t reported_cylinder,
                                      std::int32_t logical_sector);
// What the loaded cylinder holds for a logical sector, as image_find_sector
// would hand it out. Warns of nothing.
struct LoadedSector {
  bool found = false;         // its id is in its side's list
  bool read_in_full = false;  // its side was read whole from the image
  // DSK: its Track-Info entry records that the controller could not read it
  // (ST1 & 0x25 or ST2 & 0x21). A cylinder with a side that could not be
  // read has the standard blocks, which record no error.
  bool read_error = false;
};
LoadedSector image_loaded_sector(const DiscImage& image, std::int32_t logical_sector);
// 512 readable bytes of the sector (DSK: by sector id; RAW: index 0-9) of a
// memory image, the blank sector when a DSK track lacks the id, or null for
// a track outside the image or an image read through a stream.
const std::uint8_t* image_sector_at(DiscImage* image, std::int32_t linear_track, std::int32_t sector);

// Where the bytes image_sector_at hands out came from.
enum class SectorSource : std::int32_t {
  Outside,   // a track outside the image, or an image read through a stream: no bytes
  Recorded,  // the sector's own 512 bytes in the image
  Blank,     // the blank sector: the id is not in its track's list, or its
             // Track-Info block or its first byte lies outside the file
  Padded,    // a copy padded with 0xE5: the sector runs past the end of the file
};
struct SectorLookup {
  const std::uint8_t* bytes = nullptr;  // exactly what image_sector_at returns
  SectorSource source = SectorSource::Outside;
  // DSK: the sector's Track-Info entry records that the controller could
  // not read it (ST1 & 0x25 or ST2 & 0x21).
  bool read_error = false;
  // DSK: the controller's status registers as its entry records them.
  std::uint8_t status1 = 0;
  std::uint8_t status2 = 0;
};
// image_sector_at, with the facts about the bytes it hands out. Warns of
// nothing.
SectorLookup image_lookup_sector(DiscImage* image, std::int32_t linear_track, std::int32_t sector);

// Which sectors of a memory image image_lookup_sector finds as their own
// recorded 512 bytes with no read error: a file's piece there is sound.
// Found in one walk of each track's Track-Info list, where a lookup walks
// the list again for every sector, so that a check of every piece of every
// file costs a glance at the table for each sound piece; whatever is not
// sound is looked up as before. Places count sectors along the linear
// tracks (linear_track * SECTORS_PER_TRACK + sector, sectors 0-9); a place
// outside the tracks the image holds is never sound.
struct SoundSectors {
  std::int32_t places = 0;  // the image's linear tracks times SECTORS_PER_TRACK
  // Those places, each sound or not; what lies beyond them is left as it
  // was and means nothing, so that a table refilled for the next image is
  // written only as far as that image's tracks reach.
  std::array<bool, static_cast<std::size_t>(TRACK_SIZE_ENTRIES) * SECTORS_PER_TRACK> sound{};
  // Every one of the places is sound, as on nearly every image.
  bool every_place_sound = false;
};
void image_find_sound_sectors(const DiscImage& image, SoundSectors& table);
inline std::int32_t sound_sector_place(std::int32_t linear_track, std::int32_t sector) {
  return linear_track * SECTORS_PER_TRACK + sector;
}
inline bool sound_sector_at(const SoundSectors& table, std::int32_t place) {
  return place >= 0 && place < table.places && table.sound[static_cast<std::size_t>(place)];
}

// The run-wide blank sector, refilled with 0xE5 on every call.
const std::uint8_t* blank_sector();
// Both sides' Track-Info blocks become the standard block of `cylinder`.
void reset_track_info(DiscImage* image, std::int32_t cylinder);

// Writer. The new image is written to a temporary file made exclusively in
// the folder of `path`, read back and compared, and only then given its
// name, by a rename that never replaces a file; path itself is never opened
// for writing, and a failure at any step leaves no file behind.
// Calling order: image_create (or image_create_sized); then the tracks, by
// filling side[].track_data and calling image_write_cylinder once per
// cylinder, by image_write_track once per linear track, or by
// image_write_file once; image_finish;
// any check of the caller's own on the finished file (image_new_file
// names it, image_read_back holds its bytes); image_publish;
// image_close. image_close before image_publish abandons the image and removes its file.
//
// Creates a RAW or DSK image of `tracks` per side, one side for 10 or fewer
// sectors per cylinder, two otherwise, every track a standard Einstein
// track. Hands the run's sink a CreatedImage first (the geometry line).
// Null after a report.
DiscImage* image_create(const char* path, ImageFormat format, std::int32_t tracks,
                        std::int32_t sectors_per_cylinder);
// As image_create, for a DSK image whose track-size table is given (entry t
// for linear track t, in units of 256 bytes, at most 204 entries): the
// Disk-Info block is written once, at creation, with it. A RAW image takes
// no table (each of its tracks is 5120 bytes).
DiscImage* image_create_sized(const char* path, ImageFormat format, std::int32_t tracks, std::int32_t sides,
                              std::span<const std::uint8_t> track_sizes);
// Writes the cylinder held in side[] with the standard Track-Info blocks.
void image_write_cylinder(DiscImage* image);
// Writes the next linear track as the caller gives its bytes: for DSK its
// Track-Info block and sector data, as long as its table entry says; for
// RAW its 5120 bytes of data.
void image_write_track(DiscImage* image, std::span<const std::uint8_t> bytes);
// In place of every image_write_track, the whole file at once, which the
// writer keeps as it is, uncopied, as its record of the bytes written: for
// DSK its first 256 bytes are the place of the Disk-Info block (written at
// creation, and put there now), then every track as image_write_track
// takes it; for RAW every track's 5120 bytes. Nothing but the Disk-Info
// block may be written before it.
void image_write_file(DiscImage* image, LoadedBytes&& file);
// Closes the new file and reads it back through the reader, printing
// nothing: true when it holds exactly the bytes written, as many as the
// geometry and the table declared, and opens with the geometry asked for.
// False after "Cannot create disc image '%s'" (the path as given).
bool image_finish(DiscImage* image);
// The file a finished image is in until it is published (its temporary
// name), for a caller's own reading back; null for no such file.
const char* image_new_file(const DiscImage& image);
// The finished file's bytes, as image_finish found the file to hold them,
// for a caller's own check without reading the file again; empty before
// that.
std::span<const std::uint8_t> image_read_back(const DiscImage& image);
// Gives the finished file its path unless something has that name by now.
// False after "Cannot create disc image '%s'"; the file is then removed.
bool image_publish(DiscImage* image);
void init_disk_info(DiscImage* image, std::int32_t sides, std::int32_t tracks);

}  // namespace korlix
