#include "commands/image_copy.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/record_sink.h"
#include "base/report.h"

namespace korlix {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::int32_t linear_tracks(std::int32_t tracks, std::int32_t sides) {
  return std::clamp<std::int32_t>(tracks * sides, 0, TRACK_SIZE_ENTRIES);
}

// The standard Einstein track of a linear track: its block and 5120 bytes.
Bytes standard_track(std::int32_t linear_track, std::int32_t sides, std::span<const std::uint8_t> data) {
  HeaderBlock block{};
  make_track_info(block, sides == 2 ? linear_track / 2 : linear_track, sides == 2 ? linear_track % 2 : 0);
  Bytes bytes(HEADER_BLOCK_BYTES + data.size());
  std::copy(block.begin(), block.end(), bytes.begin());
  std::copy(data.begin(), data.end(), bytes.begin() + HEADER_BLOCK_BYTES);
  return bytes;
}

// A DSK track's sector as its Track-Info list describes it.
struct ListedSector {
  std::size_t entry;    // offset of its list entry in the block
  std::int64_t offset;  // of its data in the file
  bool einstein;        // id 0-9 and 512 bytes long
};

std::vector<ListedSector> listed_sectors(std::span<const std::uint8_t> block, std::int64_t data_start) {
  const std::int32_t listed = std::clamp<std::int32_t>(read_s8(block, TRACK_INFO_SECTOR_COUNT), 0, SECTOR_INFO_MAX);
  std::vector<ListedSector> sectors;
  std::int64_t offset = data_start;
  for (std::int32_t index = 0; index < listed; ++index) {
    const std::size_t entry = sector_info_offset(index);
    const std::int32_t id = read_s8(block, entry + SECTOR_INFO_ID);
    const std::int32_t length = read_le16s(block, entry + SECTOR_INFO_LENGTH);
    sectors.push_back({entry, offset, id >= 0 && id < SECTORS_PER_TRACK && length == SECTOR_BYTES});
    offset += length;
  }
  return sectors;
}

// A DSK track of a DSK image. A track of Einstein sectors alone, all in the
// file, is its own bytes: its block, its data and its table entry, so a
// sector it lacks stays missing and one recorded with a read error keeps
// its status registers. Otherwise only the Einstein sectors wholly in the
// file are kept, under the track's own block with its list cut down.
Bytes dsk_track(const DiscImage& source, std::int32_t track, std::vector<CopyLoss>& losses) {
  const std::int64_t start =
      HEADER_BLOCK_BYTES + std::int64_t{source.track_start_units[static_cast<std::size_t>(track)]} * HEADER_BLOCK_BYTES;
  const std::int64_t units = image_track_size(source, track);
  const std::int64_t file_end = source.data_size;
  if (start < 0 || start + HEADER_BLOCK_BYTES > file_end) {
    // The file ends before the track: a block that lists no sector.
    HeaderBlock block{};
    make_track_info(block, track, 0);
    block[TRACK_INFO_SECTOR_COUNT] = 0;
    std::fill(block.begin() + TRACK_INFO_SECTOR_LIST, block.end(), 0);
    return Bytes(block.begin(), block.end());
  }
  const std::span<const std::uint8_t> block(source.data + start, HEADER_BLOCK_BYTES);
  const std::vector<ListedSector> sectors = listed_sectors(block, start + HEADER_BLOCK_BYTES);
  const bool all_einstein = std::all_of(sectors.begin(), sectors.end(), [](const ListedSector& s) { return s.einstein; });
  const std::int64_t needed = HEADER_BLOCK_BYTES + std::int64_t{SECTOR_BYTES} * static_cast<std::int64_t>(sectors.size());
  if (all_einstein && units * HEADER_BLOCK_BYTES >= needed && start + units * HEADER_BLOCK_BYTES <= file_end) {
    return Bytes(source.data + start, source.data + start + units * HEADER_BLOCK_BYTES);
  }
  if (!all_einstein) losses.push_back({CopyLossKind::ForeignSectors, {track, 0}, PieceStatus::Sound});
  Bytes kept(block.begin(), block.end());
  std::fill(kept.begin() + TRACK_INFO_SECTOR_LIST, kept.end(), 0);
  std::int32_t count = 0;
  for (const ListedSector& sector : sectors) {
    if (!sector.einstein) continue;
    const std::int32_t id = read_s8(block, sector.entry + SECTOR_INFO_ID);
    // Lengths are signed: a negative one earlier in the list can place a
    // sector before the start of the file, where the reader finds none.
    if (sector.offset < 0 || sector.offset + SECTOR_BYTES > file_end) {
      losses.push_back({CopyLossKind::Piece, {track, id}, PieceStatus::MissingFromImage});
      continue;
    }
    std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(sector.entry), SECTOR_INFO_BYTES,
                kept.begin() + static_cast<std::ptrdiff_t>(sector_info_offset(count)));
    kept.insert(kept.end(), source.data + sector.offset, source.data + sector.offset + SECTOR_BYTES);
    ++count;
  }
  kept[TRACK_INFO_SECTOR_COUNT] = static_cast<std::uint8_t>(count);
  return kept;
}

// A track as the reader reads each of its sectors, 0xE5 where one is
// missing; every sector the reader cannot give as recorded is a loss, as a
// RAW dump cannot say so.
Bytes sectors_as_read(DiscImage* source, std::int32_t track, std::vector<CopyLoss>& losses) {
  Bytes data;
  data.reserve(TRACK_DATA_BYTES);
  for (std::int32_t sector = 0; sector < SECTORS_PER_TRACK; ++sector) {
    const FilePiece piece = file_piece(source, {track, sector});
    if (piece.status != PieceStatus::Sound) losses.push_back({CopyLossKind::Piece, {track, sector}, piece.status});
    data.insert(data.end(), piece.bytes, piece.bytes + SECTOR_BYTES);
  }
  return data;
}

// The list entry and data offset of a sector id in a DSK track of the copy.
std::optional<ListedSector> find_in_track(std::span<const std::uint8_t> track, std::int32_t id) {
  if (track.size() < static_cast<std::size_t>(HEADER_BLOCK_BYTES)) return std::nullopt;
  const std::span<const std::uint8_t> block = track.first(HEADER_BLOCK_BYTES);
  for (const ListedSector& sector : listed_sectors(block, HEADER_BLOCK_BYTES)) {
    if (read_s8(block, sector.entry + SECTOR_INFO_ID) == id &&
        sector.offset + SECTOR_BYTES <= static_cast<std::int64_t>(track.size())) {
      return sector;
    }
  }
  return std::nullopt;
}

}  // namespace

ImageCopy copy_image(DiscImage* source, ImageFormat format) {
  ImageCopy copy;
  copy.format = format;
  copy.tracks = image_tracks(*source);
  copy.sides = image_sides(*source);
  const std::int32_t count = linear_tracks(copy.tracks, copy.sides);
  const bool from_dsk = source->format == ImageFormat::Dsk;
  for (std::int32_t track = 0; track < count; ++track) {
    if (format == ImageFormat::Dsk && from_dsk) {
      copy.track_bytes.push_back(dsk_track(*source, track, copy.losses));
    } else if (format == ImageFormat::Dsk) {
      copy.track_bytes.push_back(standard_track(track, copy.sides, sectors_as_read(source, track, copy.losses)));
    } else {
      copy.track_bytes.push_back(sectors_as_read(source, track, copy.losses));
    }
  }
  return copy;
}

ImageCopy blank_disc(ImageFormat format) {
  ImageCopy copy;
  copy.format = format;
  copy.tracks = 40;
  const Bytes blank(TRACK_DATA_BYTES, BLANK_BYTE);
  for (std::int32_t track = 0; track < copy.tracks; ++track) {
    copy.track_bytes.push_back(format == ImageFormat::Dsk ? standard_track(track, 1, blank) : blank);
  }
  return copy;
}

std::vector<std::uint8_t> copy_track_sizes(const ImageCopy& copy) {
  std::vector<std::uint8_t> sizes;
  for (const Bytes& track : copy.track_bytes) {
    sizes.push_back(static_cast<std::uint8_t>(track.size() / HEADER_BLOCK_BYTES));
  }
  return sizes;
}

std::span<std::uint8_t, SECTOR_BYTES> copy_sector_for_writing(ImageCopy& copy, TrackSector where) {
  Bytes& track = copy.track_bytes.at(static_cast<std::size_t>(where.track));
  if (copy.format == ImageFormat::Raw) {
    return std::span<std::uint8_t, SECTOR_BYTES>(track.data() + where.sector * SECTOR_BYTES, SECTOR_BYTES);
  }
  std::optional<ListedSector> found = find_in_track(track, where.sector);
  if (!found) {
    // The sector is added at the end of the list and of the data. A list
    // that is full already (29 entries, none of them this id) gives up its
    // last entry for it.
    const std::int32_t count = std::clamp<std::int32_t>(read_s8(track, TRACK_INFO_SECTOR_COUNT), 0, SECTOR_INFO_MAX);
    const std::int32_t index = std::min(count, SECTOR_INFO_MAX - 1);
    const std::size_t entry = sector_info_offset(index);
    track[entry + SECTOR_INFO_CYLINDER] = track[TRACK_INFO_CYLINDER];
    track[entry + SECTOR_INFO_SIDE] = track[TRACK_INFO_SIDE];
    track[entry + SECTOR_INFO_ID] = static_cast<std::uint8_t>(where.sector);
    track[entry + SECTOR_INFO_SIZE_CODE] = 2;
    track[entry + SECTOR_INFO_LENGTH] = SECTOR_BYTES & 0xFF;  // little-endian 512
    track[entry + SECTOR_INFO_LENGTH + 1] = SECTOR_BYTES >> 8;
    const std::size_t data_at = static_cast<std::size_t>(HEADER_BLOCK_BYTES + index * SECTOR_BYTES);
    if (index == count) {
      track[TRACK_INFO_SECTOR_COUNT] = static_cast<std::uint8_t>(count + 1);
      track.insert(track.begin() + static_cast<std::ptrdiff_t>(data_at), SECTOR_BYTES, BLANK_BYTE);
    }
    found = ListedSector{entry, static_cast<std::int64_t>(data_at), true};
  }
  track[found->entry + SECTOR_INFO_STATUS1] = 0;
  track[found->entry + SECTOR_INFO_STATUS2] = 0;
  return std::span<std::uint8_t, SECTOR_BYTES>(track.data() + found->offset, SECTOR_BYTES);
}

std::span<const std::uint8_t, SECTOR_BYTES> copy_sector(const ImageCopy& copy, TrackSector where) {
  const Bytes& track = copy.track_bytes.at(static_cast<std::size_t>(where.track));
  if (copy.format == ImageFormat::Raw) {
    return std::span<const std::uint8_t, SECTOR_BYTES>(track.data() + where.sector * SECTOR_BYTES, SECTOR_BYTES);
  }
  const std::optional<ListedSector> found = find_in_track(track, where.sector);
  if (!found) return std::span<const std::uint8_t, SECTOR_BYTES>(blank_sector(), SECTOR_BYTES);
  return std::span<const std::uint8_t, SECTOR_BYTES>(track.data() + found->offset, SECTOR_BYTES);
}

void report_copy_losses(const ImageCopy& copy) {
  for (const CopyLoss& loss : copy.losses) {
    sink_put(loss);
    mark_run_failed();
  }
}

}  // namespace korlix
