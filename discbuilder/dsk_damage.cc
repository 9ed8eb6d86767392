/*
 * Edits the bytes of a finished extended DSK image in place, so that its headers, sector lists or
 * length no longer describe a sound disc. A track is found by summing the track-size table, and a
 * sector by walking that track's list, both read afresh from the image on each call. Edits
 * therefore build on one another: once a track size or sector count has been falsified, later
 * calls see the false value. Changes that need a sound list belong before those that break the
 * table or the count. Bad arguments throw before the image is touched.
 */
#include "discbuilder/dsk_damage.h"

#include <algorithm>
#include <stdexcept>

#include "image/image_format.h"

namespace korlix::discbuilder {
namespace {

constexpr std::size_t TRACK_SIZE_UNIT = 256;

void require_table_entry(std::int32_t linear_track) {
  if (linear_track < 0 || linear_track >= TRACK_SIZE_ENTRIES) {
    throw std::out_of_range("the track-size table has entries 0 to 203");
  }
}

// One sector of a track as the Track-Info list places it.
struct ListedSector {
  std::int32_t id;
  std::size_t entry_offset;  // of its 8-byte list entry, in the file
  std::size_t data_offset;   // of its data, in the file
  std::size_t length;
};

// The count byte is signed, so 200 reads as -56 and is clamped to 0: such a track has an empty
// list here.
std::size_t listed_count(std::span<const std::uint8_t> dsk, std::size_t track) {
  const std::int32_t count = read_s8(dsk, track + TRACK_INFO_SECTOR_COUNT);
  return static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, SECTOR_INFO_MAX));
}

// The sectors of the track's list, with their data inside the file; a list
// or data that runs outside the file is a test's own mistake.
std::vector<ListedSector> listed_sectors(std::span<const std::uint8_t> dsk, std::int32_t linear_track) {
  const std::size_t track = dsk_track_offset(dsk, linear_track);
  if (track + HEADER_BLOCK_BYTES > dsk.size()) throw std::out_of_range("Track-Info block outside the image");
  std::vector<ListedSector> sectors;
  std::size_t data = track + HEADER_BLOCK_BYTES;
  // The list stores no data positions. Each sector starts where the lengths before it end, so with
  // 512-byte sectors the third lies 1024 bytes after the first.
  for (std::size_t i = 0; i < listed_count(dsk, track); ++i) {
    const std::size_t entry = track + TRACK_INFO_SECTOR_LIST + i * SECTOR_INFO_BYTES;
    const std::int16_t length = read_le16s(dsk, entry + SECTOR_INFO_LENGTH);
    if (length < 0) throw std::invalid_argument("negative sector length in the list");
    sectors.push_back({read_s8(dsk, entry + SECTOR_INFO_ID), entry, data, static_cast<std::size_t>(length)});
    data += static_cast<std::size_t>(length);
  }
  // Lengths are never negative here, so the end of the last sector is the furthest point and one
  // check covers them all.
  if (data > dsk.size()) throw std::out_of_range("sector data outside the image");
  return sectors;
}

// Returns an index into the list, not the id; when ids repeat, the first match wins.
std::size_t find_listed(const std::vector<ListedSector>& sectors, std::int32_t sector_id) {
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    if (sectors[i].id == sector_id) return i;
  }
  throw std::invalid_argument("sector id not in the track's list");
}

// Rewrites the track's list and data so that they hold `order` (indexes into
// `sectors`) and then the data of `left_over`, which no entry names.
void relay_track(std::vector<std::uint8_t>& dsk, const std::vector<ListedSector>& sectors,
                 const std::vector<std::size_t>& order, const std::vector<std::size_t>& left_over) {
  if (sectors.empty()) return;
  std::vector<std::uint8_t> entries;
  std::vector<std::uint8_t> data;
  // Entries and data are gathered in full before anything is written back, because source and
  // destination are the same bytes of the image.
  for (std::size_t index : order) {
    const ListedSector& listed = sectors[index];
    entries.insert(entries.end(), dsk.begin() + static_cast<std::ptrdiff_t>(listed.entry_offset),
                   dsk.begin() + static_cast<std::ptrdiff_t>(listed.entry_offset + SECTOR_INFO_BYTES));
  }
  // Together the two groups must name each sector once. The data then keeps its total length, and
  // the tracks behind it stay where they are.
  for (const auto& group : {order, left_over}) {
    for (std::size_t index : group) {
      const ListedSector& listed = sectors[index];
      const auto first = dsk.begin() + static_cast<std::ptrdiff_t>(listed.data_offset);
      data.insert(data.end(), first, first + static_cast<std::ptrdiff_t>(listed.length));
    }
  }
  const std::size_t list_start = sectors.front().entry_offset;
  // Clearing the old list first leaves zeros in the slots that a shorter order no longer fills.
  std::fill_n(dsk.begin() + static_cast<std::ptrdiff_t>(list_start), sectors.size() * SECTOR_INFO_BYTES, 0);
  std::copy(entries.begin(), entries.end(), dsk.begin() + static_cast<std::ptrdiff_t>(list_start));
  std::copy(data.begin(), data.end(), dsk.begin() + static_cast<std::ptrdiff_t>(sectors.front().data_offset));
}

}  // namespace

// Only the entries before the track count, not its own. An entry of 21 moves the offset on by 5376
// bytes, while 0xFF reads as -1 and moves it back by 256.
std::size_t dsk_track_offset(std::span<const std::uint8_t> dsk, std::int32_t linear_track) {
  require_table_entry(linear_track);
  // Signed entries, as the reader takes them.
  std::int64_t offset = HEADER_BLOCK_BYTES;
  for (std::int32_t t = 0; t < linear_track; ++t) {
    offset += static_cast<std::int64_t>(TRACK_SIZE_UNIT) * read_s8(dsk, DISK_INFO_TRACK_SIZES + t);
  }
  if (offset < 0) throw std::out_of_range("the track-size table places the track before the file");
  return static_cast<std::size_t>(offset);
}

void dsk_drop_sector(std::vector<std::uint8_t>& dsk, std::int32_t linear_track, std::int32_t sector_id) {
  const std::vector<ListedSector> sectors = listed_sectors(dsk, linear_track);
  const std::size_t dropped = find_listed(sectors, sector_id);
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    if (i != dropped) kept.push_back(i);
  }
  // The dropped sector's data moves behind the kept sectors' data, so the lengths still in the
  // list lead to the right bytes.
  relay_track(dsk, sectors, kept, {dropped});
  const std::size_t track = dsk_track_offset(dsk, linear_track);
  dsk[track + TRACK_INFO_SECTOR_COUNT] = static_cast<std::uint8_t>(kept.size());
}

void dsk_shuffle_sectors(std::vector<std::uint8_t>& dsk, std::int32_t linear_track,
                         const std::vector<std::int32_t>& order) {
  const std::vector<ListedSector> sectors = listed_sectors(dsk, linear_track);
  if (order.size() != sectors.size())
    throw std::invalid_argument("the order must name every listed sector once");
  std::vector<std::size_t> indexes;
  for (std::int32_t id : order) {
    const std::size_t index = find_listed(sectors, id);
    // Equal sizes, known ids and no repeats together make the order a full permutation. A track
    // that lists the same id twice is refused here too, since both lookups give the first index.
    if (std::find(indexes.begin(), indexes.end(), index) != indexes.end()) {
      throw std::invalid_argument("the order names a sector twice");
    }
    indexes.push_back(index);
  }
  relay_track(dsk, sectors, indexes, {});
}

// No track data moves. Lowering an entry from 21 to 20 makes each later track be looked for 256
// bytes too early.
void dsk_set_track_size(std::vector<std::uint8_t>& dsk, std::int32_t linear_track, std::uint8_t value) {
  require_table_entry(linear_track);
  const std::size_t offset = static_cast<std::size_t>(DISK_INFO_TRACK_SIZES + linear_track);
  if (offset >= dsk.size()) throw std::out_of_range("no Disk-Info block");
  dsk[offset] = value;
}

// Stores the byte unclamped and leaves the list alone, so the count may disagree with the entries
// present.
void dsk_set_sector_count(std::vector<std::uint8_t>& dsk, std::int32_t linear_track, std::uint8_t value) {
  const std::size_t offset = dsk_track_offset(dsk, linear_track) + TRACK_INFO_SECTOR_COUNT;
  if (offset >= dsk.size()) throw std::out_of_range("Track-Info block outside the image");
  dsk[offset] = value;
}

void dsk_set_sector_status(std::vector<std::uint8_t>& dsk, std::int32_t linear_track, std::int32_t sector_id,
                           std::uint8_t status1, std::uint8_t status2) {
  const std::vector<ListedSector> sectors = listed_sectors(dsk, linear_track);
  const std::size_t entry = sectors[find_listed(sectors, sector_id)].entry_offset;
  dsk[entry + SECTOR_INFO_STATUS1] = status1;
  dsk[entry + SECTOR_INFO_STATUS2] = status2;
}

// Only ever shortens; a length at or past the end leaves the image unchanged.
void truncate_image(std::vector<std::uint8_t>& image, std::size_t length) {
  if (length < image.size()) image.resize(length);
}

}  // namespace korlix::discbuilder
