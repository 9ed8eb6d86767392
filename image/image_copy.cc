#include "image/image_copy.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/byte_writer.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "image/track_info.h"

namespace korlix {
namespace {

using Bytes = LoadedBytes;

std::int32_t linear_tracks(std::int32_t tracks, std::int32_t sides) {
  return std::clamp<std::int32_t>(tracks * sides, 0, TRACK_SIZE_ENTRIES);
}

// Where a DSK copy's Disk-Info block goes: the first bytes of its file.
std::size_t disk_info_room(ImageFormat format) {
  return format == ImageFormat::Dsk ? static_cast<std::size_t>(HEADER_BLOCK_BYTES) : 0;
}

// A copy with an empty file of room for `tracks` linear tracks of
// `track_bytes` each (more room is taken should they be longer), the
// Disk-Info block's place at its start.
ImageCopy empty_copy(ImageFormat format, std::int32_t tracks, std::size_t track_bytes) {
  ImageCopy copy;
  copy.format = format;
  copy.file.reserve(disk_info_room(format) + static_cast<std::size_t>(tracks) * track_bytes);
  copy.file.resize(disk_info_room(format), 0);
  return copy;
}

void append(Bytes& file, std::span<const std::uint8_t> bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); }

// The standard Track-Info block of a linear track.
void append_standard_block(Bytes& file, std::int32_t linear_track, std::int32_t sides) {
  HeaderBlock block{};
  make_track_info(block, sides == 2 ? linear_track / 2 : linear_track, sides == 2 ? linear_track % 2 : 0);
  append(file, block);
}

// The list of linear track `track` of a DSK image, whose block lies at
// `block` in the file.
TrackList source_list(const DiscImage& source, std::int32_t track, std::span<const std::uint8_t> block) {
  const std::int64_t start = source.track_start[static_cast<std::size_t>(track)];
  return track_list(block, source.format, start + HEADER_BLOCK_BYTES, image_track_bytes(source, track));
}

// True when the list names a sector that is not an Einstein sector, which a
// copy leaves out.
bool lists_foreign_sectors(const TrackList& list) {
  for (const ListedSector& sector : TrackListWalk(list)) {
    if (!sector.einstein()) return true;
  }
  return false;
}

// A DSK track of a DSK image (either DSK layout), appended to the file. A
// track of Einstein sectors alone, all in the file, is its own bytes: its
// block, its data and its table entry, so a sector it lacks stays missing,
// one recorded with a read error keeps its status registers, and reading
// the track in order finds what it found in the original (a standard DSK's
// entries gain the length the extended layout reads from them). Otherwise
// only the Einstein sectors wholly in the file are kept, under the track's
// own block with its list cut down and each sector's length written in its
// entry, as the extended layout has it.
void append_dsk_track(Bytes& file, const DiscImage& source, std::int32_t track, std::vector<CopyLoss>& losses) {
  const std::int64_t start = source.track_start[static_cast<std::size_t>(track)];
  const std::int64_t track_bytes = image_track_bytes(source, track);
  const std::int64_t file_end = source.data_size;
  if (track_bytes == 0 || start < 0 || start + HEADER_BLOCK_BYTES > file_end) {
    // A track of length 0 is not in the file (a read of other tracks
    // alone), and the file may end before the track: either way a block
    // that lists no sector, so the copy's track has none either.
    HeaderBlock block{};
    make_track_info(block, track, 0);
    block[TRACK_INFO_SECTOR_COUNT] = 0;
    std::fill(block.begin() + TRACK_INFO_SECTOR_LIST, block.end(), 0);
    append(file, block);
    return;
  }
  const std::span<const std::uint8_t> block(source.data + start, HEADER_BLOCK_BYTES);
  const bool standard = source.format == ImageFormat::StandardDsk;
  const TrackList list = source_list(source, track, block);
  const bool all_einstein = !lists_foreign_sectors(list);
  const std::int64_t needed = HEADER_BLOCK_BYTES + std::int64_t{SECTOR_BYTES} * track_list_count(list);
  // The extended layout's table gives a track's length in units of 256
  // bytes, which a standard DSK's one length need not be.
  const bool whole_units = track_bytes % HEADER_BLOCK_BYTES == 0;
  if (all_einstein && whole_units && track_bytes >= needed && start + track_bytes <= file_end) {
    const std::size_t kept_block = file.size();
    append(file, std::span(source.data + start, static_cast<std::size_t>(track_bytes)));
    // A standard DSK's entries leave their length to the size code; the
    // extended layout reads it from the entry. The data stay where they
    // lie, so that reading the track in order finds the bytes it found in
    // the original, listed or not.
    if (standard) {
      for (const ListedSector& sector : TrackListWalk(list)) {
        write_le16(file, kept_block + sector.entry + SECTOR_INFO_LENGTH, static_cast<std::uint16_t>(SECTOR_BYTES));
      }
    }
    return;
  }
  if (!all_einstein) losses.push_back({CopyLossKind::ForeignSectors, {track, 0}, PieceStatus::Sound});
  const std::size_t kept_block = file.size();
  append(file, block);
  const auto kept = std::span(file).subspan(kept_block, HEADER_BLOCK_BYTES);
  std::fill(kept.begin() + TRACK_INFO_SECTOR_LIST, kept.end(), 0);
  std::int32_t count = 0;
  for (const ListedSector& sector : TrackListWalk(list)) {
    if (!sector.einstein()) continue;
    // Lengths are signed: a negative one earlier in the list can place a
    // sector before the start of the file, where the reader finds none.
    if (sector.offset < 0 || sector.offset + SECTOR_BYTES > file_end) {
      losses.push_back({CopyLossKind::Piece, {track, sector.id()}, PieceStatus::MissingFromImage});
      continue;
    }
    const std::size_t kept_entry = kept_block + sector_info_offset(count);
    std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(sector.entry), SECTOR_INFO_BYTES,
                file.begin() + static_cast<std::ptrdiff_t>(kept_entry));
    write_le16(file, kept_entry + SECTOR_INFO_LENGTH, static_cast<std::uint16_t>(SECTOR_BYTES));
    append(file, std::span(source.data + sector.offset, SECTOR_BYTES));
    ++count;
  }
  file[kept_block + TRACK_INFO_SECTOR_COUNT] = static_cast<std::uint8_t>(count);
}

// A track's data as the reader reads each of its sectors, 0xE5 where one
// is missing, appended to the file; every sector the reader cannot give as
// recorded is a loss, as a RAW dump cannot say so.
void append_sectors_as_read(Bytes& file, DiscImage* source, std::int32_t track, std::vector<CopyLoss>& losses) {
  for (std::int32_t sector = 0; sector < SECTORS_PER_TRACK; ++sector) {
    const FilePiece piece = file_piece(source, {track, sector});
    if (piece.status != PieceStatus::Sound) losses.push_back({CopyLossKind::Piece, {track, sector}, piece.status});
    append(file, std::span(piece.bytes, SECTOR_BYTES));
  }
}

// The list of a DSK track of the copy: an extended DSK track, its data
// after its block. Empty for a track too short to hold the block.
TrackList copy_track_list(std::span<const std::uint8_t> track) {
  if (track.size() < static_cast<std::size_t>(HEADER_BLOCK_BYTES)) return {};
  return {track.first(HEADER_BLOCK_BYTES), ImageFormat::Dsk, HEADER_BLOCK_BYTES, SECTOR_INFO_MAX};
}

// The list entry and data offset of a sector id in a DSK track of the copy,
// whose data lie whole in the track. The list is walked in place: this is
// asked for every sector PUT writes.
std::optional<ListedSector> find_in_track(std::span<const std::uint8_t> track, std::int32_t id) {
  for (const ListedSector& sector : TrackListWalk(copy_track_list(track))) {
    if (sector.id() == id && sector.offset >= 0 &&
        sector.offset + SECTOR_BYTES <= static_cast<std::int64_t>(track.size())) {
      return sector;
    }
  }
  return std::nullopt;
}

// The Disk-Info block at the start of a DSK copy's file, as the writer
// writes it: the signature, the creator, the geometry and the track sizes.
void fill_disk_info(ImageCopy& copy) {
  HeaderBlock info{};
  std::copy(DSK_SIGNATURE.begin(), DSK_SIGNATURE.end(), info.begin());
  std::copy(DSK_CREATOR.begin(), DSK_CREATOR.end(), info.begin() + DISK_INFO_CREATOR);
  info[DISK_INFO_TRACKS] = static_cast<std::uint8_t>(copy.tracks);
  info[DISK_INFO_SIDES] = static_cast<std::uint8_t>(copy.sides);
  const std::vector<std::uint8_t> sizes = copy_track_sizes(copy);
  std::copy_n(sizes.begin(), std::min<std::size_t>(sizes.size(), TRACK_SIZE_ENTRIES),
              info.begin() + DISK_INFO_TRACK_SIZES);
  std::copy(info.begin(), info.end(), copy.file.begin());
}

}  // namespace

ImageCopy copy_image(DiscImage* source, ImageFormat format) {
  const std::int32_t count = linear_tracks(image_tracks(*source), image_sides(*source));
  const bool from_dsk = layout_has_track_info(source->format);
  // A DSK copy of a DSK image is at most about as long as the image; any
  // other copy has tracks of the standard length.
  const std::size_t standard = disk_info_room(format) + TRACK_DATA_BYTES;
  ImageCopy copy = empty_copy(format, count, standard);
  if (format == ImageFormat::Dsk && from_dsk) copy.file.reserve(static_cast<std::size_t>(source->data_size));
  copy.tracks = image_tracks(*source);
  copy.sides = image_sides(*source);
  for (std::int32_t track = 0; track < count; ++track) {
    copy.track_starts.push_back(copy.file.size());
    if (format == ImageFormat::Dsk && from_dsk) {
      append_dsk_track(copy.file, *source, track, copy.losses);
    } else {
      if (format == ImageFormat::Dsk) append_standard_block(copy.file, track, copy.sides);
      append_sectors_as_read(copy.file, source, track, copy.losses);
    }
  }
  copy.track_starts.push_back(copy.file.size());
  return copy;
}

ImageCopy blank_disc(ImageFormat format) {
  constexpr std::int32_t BLANK_TRACKS = 40;
  ImageCopy copy = empty_copy(format, BLANK_TRACKS, disk_info_room(format) + TRACK_DATA_BYTES);
  copy.tracks = BLANK_TRACKS;
  for (std::int32_t track = 0; track < copy.tracks; ++track) {
    copy.track_starts.push_back(copy.file.size());
    if (format == ImageFormat::Dsk) append_standard_block(copy.file, track, 1);
    copy.file.insert(copy.file.end(), TRACK_DATA_BYTES, BLANK_BYTE);
  }
  copy.track_starts.push_back(copy.file.size());
  return copy;
}

bool track_holds_foreign_sectors(const DiscImage& source, std::int32_t track) {
  if (!layout_has_track_info(source.format) || source.data == nullptr) return false;
  if (track < 0 || track >= linear_tracks(image_tracks(source), image_sides(source))) return false;
  const std::int64_t start = source.track_start[static_cast<std::size_t>(track)];
  // A track the file does not hold has no sectors at all.
  if (image_track_bytes(source, track) == 0 || start < 0 || start + HEADER_BLOCK_BYTES > source.data_size)
    return false;
  const std::span<const std::uint8_t> block(source.data + start, HEADER_BLOCK_BYTES);
  return lists_foreign_sectors(source_list(source, track, block));
}

ImageCopy copy_from_sectors(ImageFormat format, std::int32_t tracks, std::int32_t sides,
                            std::span<const NewSector> sectors) {
  const std::int32_t count = linear_tracks(tracks, sides);
  ImageCopy copy = empty_copy(format, count, disk_info_room(format) + TRACK_DATA_BYTES);
  copy.tracks = tracks;
  copy.sides = sides;
  for (std::int32_t track = 0; track < count; ++track) {
    copy.track_starts.push_back(copy.file.size());
    const std::span<const NewSector> held =
        sectors.subspan(static_cast<std::size_t>(track) * SECTORS_PER_TRACK, SECTORS_PER_TRACK);
    if (format == ImageFormat::Raw) {
      for (const NewSector& sector : held) {
        if (sector.bytes != nullptr) {
          append(copy.file, std::span(sector.bytes, SECTOR_BYTES));
        } else {
          copy.file.insert(copy.file.end(), SECTOR_BYTES, BLANK_BYTE);
        }
      }
      continue;
    }
    // The standard block lists ids 0-9 in turn; the sectors held are listed
    // from the start of the list, in the same order, with their registers.
    HeaderBlock standard{};
    make_track_info(standard, sides == 2 ? track / 2 : track, sides == 2 ? track % 2 : 0);
    HeaderBlock block = standard;
    std::fill(block.begin() + TRACK_INFO_SECTOR_LIST, block.end(), 0);
    std::int32_t listed = 0;
    for (std::int32_t id = 0; id < SECTORS_PER_TRACK; ++id) {
      const NewSector& sector = held[static_cast<std::size_t>(id)];
      if (sector.bytes == nullptr) continue;
      const std::size_t entry = sector_info_offset(listed++);
      std::copy_n(standard.begin() + static_cast<std::ptrdiff_t>(sector_info_offset(id)), SECTOR_INFO_BYTES,
                  block.begin() + static_cast<std::ptrdiff_t>(entry));
      block[entry + SECTOR_INFO_STATUS1] = sector.status1;
      block[entry + SECTOR_INFO_STATUS2] = sector.status2;
    }
    block[TRACK_INFO_SECTOR_COUNT] = static_cast<std::uint8_t>(listed);
    append(copy.file, block);
    for (const NewSector& sector : held) {
      if (sector.bytes != nullptr) append(copy.file, std::span(sector.bytes, SECTOR_BYTES));
    }
  }
  copy.track_starts.push_back(copy.file.size());
  if (format == ImageFormat::Dsk) fill_disk_info(copy);
  return copy;
}

std::vector<std::uint8_t> copy_track_sizes(const ImageCopy& copy) {
  std::vector<std::uint8_t> sizes;
  for (std::size_t track = 0; track + 1 < copy.track_starts.size(); ++track) {
    const std::size_t length = copy.track_starts[track + 1] - copy.track_starts[track];
    sizes.push_back(static_cast<std::uint8_t>(length / HEADER_BLOCK_BYTES));
  }
  return sizes;
}

std::span<std::uint8_t, SECTOR_BYTES> copy_sector_for_writing(ImageCopy& copy, TrackSector where) {
  const auto linear = static_cast<std::size_t>(where.track);
  const std::size_t start = copy.track_starts.at(linear);
  std::span<std::uint8_t> track = std::span(copy.file).subspan(start, copy.track_starts.at(linear + 1) - start);
  if (copy.format == ImageFormat::Raw) {
    return std::span<std::uint8_t, SECTOR_BYTES>(track.data() + where.sector * SECTOR_BYTES, SECTOR_BYTES);
  }
  std::optional<ListedSector> found = find_in_track(track, where.sector);
  if (!found) {
    // The sector is added at the end of the list and of the data. A list
    // that is full already (29 entries, none of them this id) gives up its
    // last entry for it.
    const std::int32_t count = track_list_count(copy_track_list(track));
    const std::int32_t index = std::min(count, SECTOR_INFO_MAX - 1);
    const std::size_t entry = sector_info_offset(index);
    track[entry + SECTOR_INFO_CYLINDER] = track[TRACK_INFO_CYLINDER];
    track[entry + SECTOR_INFO_SIDE] = track[TRACK_INFO_SIDE];
    track[entry + SECTOR_INFO_ID] = static_cast<std::uint8_t>(where.sector);
    track[entry + SECTOR_INFO_SIZE_CODE] = 2;
    write_le16(track, entry + SECTOR_INFO_LENGTH, static_cast<std::uint16_t>(SECTOR_BYTES));
    const std::size_t data_at = static_cast<std::size_t>(HEADER_BLOCK_BYTES + index * SECTOR_BYTES);
    if (index == count) {
      track[TRACK_INFO_SECTOR_COUNT] = static_cast<std::uint8_t>(count + 1);
      // The later tracks move up by the sector added.
      copy.file.insert(copy.file.begin() + static_cast<std::ptrdiff_t>(start + data_at), SECTOR_BYTES, BLANK_BYTE);
      for (std::size_t later = linear + 1; later < copy.track_starts.size(); ++later) {
        copy.track_starts[later] += SECTOR_BYTES;
      }
      track = std::span(copy.file).subspan(start, copy.track_starts[linear + 1] - start);
    }
    found = ListedSector{.entry = entry, .offset = static_cast<std::int64_t>(data_at)};
  }
  track[found->entry + SECTOR_INFO_STATUS1] = 0;
  track[found->entry + SECTOR_INFO_STATUS2] = 0;
  return std::span<std::uint8_t, SECTOR_BYTES>(track.data() + found->offset, SECTOR_BYTES);
}

void report_copy_losses(const ImageCopy& copy) {
  for (const CopyLoss& loss : copy.losses) {
    sink_put(loss);
    mark_run_failed();
  }
}

}  // namespace korlix
