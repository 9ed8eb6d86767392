// Reaching single sectors of an image: of the loaded cylinder by logical
// sector (the directory), and anywhere in a memory image by linear track
// and sector (file data), with what the image says of each.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/record_sink.h"
#include "image/disc_image.h"
#include "image/track_info.h"

namespace korlix {
namespace {

// The one blank sector of the run; every caller that gets a blank sector
// gets this buffer.
std::array<std::uint8_t, SECTOR_BYTES> run_blank_sector{};

// True when the Track-Info block of a track that starts at track_start
// lies whole in the file.
bool track_info_inside(const DiscImage& image, std::int64_t track_start) {
  return track_start >= 0 && track_start <= std::int64_t{image.data_size} - HEADER_BLOCK_BYTES;
}

// The list of linear track `linear_track` of a memory image, whose block
// lies whole in the file at track_start.
TrackList dsk_track_list(const DiscImage& image, std::int64_t track_start, std::int32_t linear_track) {
  const std::span<const std::uint8_t> track_info(image.data + track_start, HEADER_BLOCK_BYTES);
  // Only a standard DSK's reach depends on the track's length; every sector
  // lookup makes such a list.
  const bool standard = image.format == ImageFormat::StandardDsk;
  return track_list(track_info, image.format, track_start + HEADER_BLOCK_BYTES,
                    standard ? image_track_bytes(image, linear_track) : 0);
}

// The entries of a Track-Info list that can place a sector: its sector
// count, at most the 29 that fit in the block, so that no count makes a
// walk leave it; of a standard DSK track, only those whose data are
// Einstein sectors within the track. 0 for a block outside the file.
std::int32_t dsk_listed_entries(const DiscImage& image, std::int64_t track_start, std::int32_t linear_track) {
  if (!track_info_inside(image, track_start)) return 0;
  return track_list_findable(dsk_track_list(image, track_start, linear_track));
}

// The entry of the sector with this id, by walking the Track-Info list of
// linear track `linear_track`, which starts at track_start; nullopt when
// the block is not wholly inside the file or lacks the id.
std::optional<ListedSector> dsk_find_listed(const DiscImage& image, std::int64_t track_start,
                                            std::int32_t linear_track, std::int32_t sector_id) {
  if (!track_info_inside(image, track_start)) return std::nullopt;
  for (const ListedSector& sector : TrackListWalk(dsk_track_list(image, track_start, linear_track))) {
    if (!sector.findable) break;
    if (sector.id() == sector_id) return sector;
  }
  return std::nullopt;
}

// Logical sectors 0-9 are ids 0-9 of side 0, 10-19 ids 0-9 of side 1.
struct LogicalSector {
  std::size_t side;
  std::int32_t sector_id;
};
LogicalSector logical_place(std::int32_t logical_sector) {
  const bool on_side_1 = logical_sector >= SECTORS_PER_TRACK;
  return {on_side_1 ? 1u : 0u, on_side_1 ? logical_sector - SECTORS_PER_TRACK : logical_sector};
}

// A side's list as the loaded cylinder holds it: the buffer keeps entry
// i's sector at i x 512, whatever the lengths say, so only offsets into
// the block matter. Of a standard DSK track, only the entries whose data
// are Einstein sectors within the track's length can be found.
TrackList side_list(const DiscImage& image, const ImageSide& side) {
  return track_list(side.track_info, image.format, 0, read_le16(image.disk_info, DISK_INFO_TRACK_BYTES));
}

// The list entry of a side of the loaded cylinder that holds the sector id,
// or -1. The buffer holds ten sectors, so only the first ten entries can
// describe data in it, whatever the block's sector count says.
std::int32_t side_list_index(const DiscImage& image, const ImageSide& side, std::int32_t sector_id) {
  const TrackList list = side_list(image, side);
  const std::int32_t findable = std::min(SECTORS_PER_TRACK, list.reach);
  for (std::int32_t index = 0; index < findable; ++index) {
    if (listed_sector(list, index, 0).id() == sector_id) return index;
  }
  return -1;
}

// 512 readable bytes starting at offset: the image's own bytes, a copy
// padded with 0xE5 when the end of the file cuts the sector short, or the
// blank sector when it starts outside the file.
SectorLookup sector_bytes(DiscImage& image, std::int64_t offset) {
  if (offset < 0 || offset >= image.data_size) return {blank_sector(), SectorSource::Blank, false};
  const std::int64_t available = image.data_size - offset;
  if (available >= SECTOR_BYTES) return {image.data + offset, SectorSource::Recorded, false};
  image.partial_sector.fill(BLANK_BYTE);
  std::copy_n(image.data + offset, available, image.partial_sector.begin());
  return {image.partial_sector.data(), SectorSource::Padded, false};
}
// The linear tracks that image_lookup_sector reaches: those the header
// declares, as far as the track-size table goes.
std::int32_t direct_tracks(const DiscImage& image) {
  return std::min(image_tracks(image) * image_sides(image), TRACK_SIZE_ENTRIES);
}

// Where a linear track below direct_tracks starts in the file: after the
// Disk-Info block and the tracks before it (DSK), or at its fixed place
// (RAW).
std::int64_t direct_track_start(const DiscImage& image, std::int32_t linear_track) {
  return image.track_start[static_cast<std::size_t>(linear_track)];
}

// True when sector_bytes hands out the image's own 512 bytes at offset.
bool recorded_whole(const DiscImage& image, std::int64_t offset) {
  return offset >= 0 && offset < image.data_size && image.data_size - offset >= SECTOR_BYTES;
}

// A list entry's eight bytes, read little-endian, from the field at
// `offset` of the entry up.
constexpr std::uint64_t entry_field(std::uint64_t entry, std::int32_t offset) {
  return entry >> (8 * offset);
}
// The fields of a list entry that tell a sector of 512 bytes with no read
// error recorded (ST1 & 0x25 and ST2 & 0x21 clear), and what they hold in
// such an entry: its length 512 and those status bits clear, whatever its
// cylinder, side and size code.
constexpr std::uint64_t SOUND_ENTRY_MASK = std::uint64_t{0xFFFF} << (8 * SECTOR_INFO_LENGTH) |
                                           std::uint64_t{STATUS1_READ_ERRORS} << (8 * SECTOR_INFO_STATUS1) |
                                           std::uint64_t{STATUS2_READ_ERRORS} << (8 * SECTOR_INFO_STATUS2);
constexpr std::uint64_t SOUND_ENTRY = std::uint64_t{SECTOR_BYTES} << (8 * SECTOR_INFO_LENGTH);

// The id field of a list entry, and what it holds in the entry of the
// sector an Einstein track lists `index`-th: ids 0-9 in turn.
constexpr std::uint64_t ID_FIELD_MASK = std::uint64_t{0xFF} << (8 * SECTOR_INFO_ID);
constexpr std::uint64_t in_turn_id(std::int32_t index) {
  return static_cast<std::uint64_t>(index) << (8 * SECTOR_INFO_ID);
}

// True when the first ten entries of the list list sectors 0-9 in turn,
// each sound as SOUND_ENTRY tells it. The Einstein formats its tracks so,
// and every image of one lists them so: one comparison of each entry then
// tells its id, its length and its status together.
bool listed_in_turn(std::span<const std::uint8_t, HEADER_BLOCK_BYTES> track_info) {
  std::uint64_t differences = 0;
  for (std::int32_t index = 0; index < SECTORS_PER_TRACK; ++index) {
    const std::uint64_t entry = read_le64(track_info, sector_info_offset(index));
    differences |= (entry & (SOUND_ENTRY_MASK | ID_FIELD_MASK)) ^ (SOUND_ENTRY | in_turn_id(index));
  }
  return differences == 0;
}

// True when the first ten entries of the list of the track that starts at
// track_start are sectors 0-9 in some order, each 512 bytes long with no
// read error recorded, and their data lies whole in the file. Those entries
// then place all ten sectors, one after another from the data's start, and
// every one is sound: the walk of the list would find nothing else. Nearly
// every track of a sound image is such a track.
bool dsk_track_all_sound(const DiscImage& image, std::int64_t track_start, std::int32_t listed) {
  if (listed < SECTORS_PER_TRACK || !track_info_inside(image, track_start)) return false;
  if (std::int64_t{image.data_size} - track_start < HEADER_BLOCK_BYTES + TRACK_DATA_BYTES) return false;
  const std::span<const std::uint8_t, HEADER_BLOCK_BYTES> track_info(image.data + track_start, HEADER_BLOCK_BYTES);
  if (listed_in_turn(track_info)) return true;
  std::uint32_t ids = 0;
  for (std::int32_t index = 0; index < SECTORS_PER_TRACK; ++index) {
    const std::uint64_t entry = read_le64(track_info, sector_info_offset(index));
    // An id of 0-9 read unsigned is one of 0-9 read signed too.
    const auto id = static_cast<std::uint32_t>(entry_field(entry, SECTOR_INFO_ID) & 0xFFu);
    if (id >= SECTORS_PER_TRACK || (entry & SOUND_ENTRY_MASK) != SOUND_ENTRY) return false;
    ids |= 1u << id;
  }
  return ids == (1u << SECTORS_PER_TRACK) - 1;
}

// The sound sectors 0-9 of DSK track `linear_track`, which starts at
// track_start, as dsk_find_listed and sector_bytes find each: the first
// entry of the list with the sector's id places it, and it is sound when
// its bytes lie whole in the file and its entry records no read error. One
// walk of the list for the ten of them.
void dsk_find_sound(const DiscImage& image, std::int64_t track_start, std::int32_t linear_track,
                    std::span<bool, SECTORS_PER_TRACK> sound) {
  if (!track_info_inside(image, track_start)) return;
  std::array<bool, SECTORS_PER_TRACK> placed{};
  for (const ListedSector& sector : TrackListWalk(dsk_track_list(image, track_start, linear_track))) {
    if (!sector.findable) break;
    const std::int32_t id = sector.id();
    if (id < 0 || id >= SECTORS_PER_TRACK || placed[static_cast<std::size_t>(id)]) continue;
    placed[static_cast<std::size_t>(id)] = true;
    sound[static_cast<std::size_t>(id)] = recorded_whole(image, sector.offset) && !sector.read_error();
  }
}

// The sound sectors of linear track `track` (`listed` entries in its list,
// as dsk_listed_entries finds them) into its ten places, `track_sound`, each
// written; true when all ten are sound. Nearly every track is found so at
// once.
bool find_track_sound(const DiscImage& image, std::int32_t track, std::int32_t listed,
                      std::span<bool, SECTORS_PER_TRACK> track_sound) {
  const std::int64_t start = direct_track_start(image, track);
  const bool dsk = layout_has_track_info(image.format);
  if (dsk && image_track_bytes(image, track) == 0) {
    std::fill(track_sound.begin(), track_sound.end(), false);
    return false;
  }
  // A RAW track's sectors lie one after another from its start.
  const bool all_sound = dsk ? dsk_track_all_sound(image, start, listed)
                             : recorded_whole(image, start) &&
                                   recorded_whole(image, start + TRACK_DATA_BYTES - SECTOR_BYTES);
  if (all_sound) {
    std::fill(track_sound.begin(), track_sound.end(), true);
    return true;
  }
  std::fill(track_sound.begin(), track_sound.end(), false);
  if (dsk) {
    dsk_find_sound(image, start, track, track_sound);
  } else {
    for (std::int32_t sector = 0; sector < SECTORS_PER_TRACK; ++sector) {
      track_sound[static_cast<std::size_t>(sector)] = recorded_whole(image, start + std::int64_t{sector} * SECTOR_BYTES);
    }
  }
  return std::all_of(track_sound.begin(), track_sound.end(), [](bool sound) { return sound; });
}

}  // namespace

const std::uint8_t* image_find_sector(DiscImage* image, std::int32_t reported_cylinder,
                                      std::int32_t logical_sector) {
  const LogicalSector place = logical_place(logical_sector);
  if (image != nullptr) {
    const ImageSide& side = image->side[place.side];
    const std::int32_t index = side_list_index(*image, side, place.sector_id);
    if (index >= 0) return side_bytes(side) + static_cast<std::size_t>(index) * SECTOR_BYTES;
  }
  sink_put(ReaderWarning{ReaderWarningKind::SectorNotFound, reported_cylinder, place.sector_id});
  return blank_sector();
}

LoadedSector image_loaded_sector(const DiscImage& image, std::int32_t logical_sector) {
  const LogicalSector place = logical_place(logical_sector);
  const ImageSide& side = image.side[place.side];
  const std::int32_t index = side_list_index(image, side, place.sector_id);
  if (index < 0) return {false, side.read_in_full, false};
  return {true, side.read_in_full, listed_sector(side_list(image, side), index, 0).read_error()};
}

const std::uint8_t* image_sector_at(DiscImage* image, std::int32_t linear_track, std::int32_t sector) {
  return image_lookup_sector(image, linear_track, sector).bytes;
}

SectorLookup image_lookup_sector(DiscImage* image, std::int32_t linear_track, std::int32_t sector) {
  if (image == nullptr || image->data == nullptr || linear_track < 0) return {};
  if (linear_track >= direct_tracks(*image)) return {};
  const bool dsk = layout_has_track_info(image->format);
  const std::int64_t track_start = direct_track_start(*image, linear_track);
  if (!dsk) return sector_bytes(*image, track_start + std::int64_t{sector} * SECTOR_BYTES);
  // A track of length 0 is not in the file; where it would start, the next
  // track starts.
  if (image_track_bytes(*image, linear_track) == 0) return {blank_sector(), SectorSource::Blank, false};
  const std::optional<ListedSector> listed = dsk_find_listed(*image, track_start, linear_track, sector);
  if (!listed) return {blank_sector(), SectorSource::Blank, false};
  SectorLookup found = sector_bytes(*image, listed->offset);
  found.read_error = listed->read_error();
  found.status1 = listed->status1();
  found.status2 = listed->status2();
  return found;
}

void image_find_sound_sectors(const DiscImage& image, SoundSectors& table) {
  table.places = 0;
  table.every_place_sound = false;
  if (image.data == nullptr) return;
  const std::int32_t tracks = std::max(direct_tracks(image), 0);
  table.places = sound_sector_place(tracks, 0);
  // The Track-Info blocks lie a track apart in bytes the reader has not
  // touched since the file was read in. A first pass takes every list's
  // length, loads that wait for nothing but the memory, so that they
  // arrive together; the walk of the lists then finds the blocks at hand
  // instead of waiting for each in turn.
  // Only the image's own tracks are written and read (a RAW track has no
  // list).
  const bool dsk = layout_has_track_info(image.format);
  std::array<std::int32_t, TRACK_SIZE_ENTRIES> listed;
  if (dsk) {
    for (std::int32_t track = 0; track < tracks; ++track)
      listed[static_cast<std::size_t>(track)] =
          dsk_listed_entries(image, direct_track_start(image, track), track);
  }
  bool every_place_sound = true;
  for (std::int32_t track = 0; track < tracks; ++track) {
    const std::span<bool, SECTORS_PER_TRACK> track_sound =
        std::span<bool>(table.sound).subspan(static_cast<std::size_t>(sound_sector_place(track, 0))).first<SECTORS_PER_TRACK>();
    if (!find_track_sound(image, track, dsk ? listed[static_cast<std::size_t>(track)] : 0, track_sound))
      every_place_sound = false;
  }
  table.every_place_sound = every_place_sound;
}

const std::uint8_t* blank_sector() {
  run_blank_sector.fill(BLANK_BYTE);
  return run_blank_sector.data();
}

}  // namespace korlix
