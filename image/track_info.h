// The sector list of a DSK Track-Info block, walked entry by entry: each
// entry's id, size code, status registers and length, and where its data
// lie, since a track's sectors follow one another in list order, each as
// long as the layout says. Reading a sector, finding the sound sectors of
// a track and copying a track all walk a list this way. Every field is read
// through the bounds-checked readers, so no count or length in the block
// can make a walk read outside it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/byte_reader.h"
#include "image/image_format.h"

namespace korlix {

// A Track-Info block and what a walk of its list needs besides.
struct TrackList {
  std::span<const std::uint8_t> block;  // its 256 bytes; bytes it lacks read as 0
  ImageFormat format = ImageFormat::Dsk;  // the layout that gives each sector's length
  std::int64_t data_start = 0;  // where the first listed sector's data begin
  // The entries a reader can find: every one of an extended DSK's; of a
  // standard DSK's, standard_einstein_entries (those whose data are
  // 512-byte sectors within the track).
  std::int32_t reach = SECTOR_INFO_MAX;
};

// The list of a track of `track_bytes` bytes (its Track-Info block
// included) in an image of `format`, whose data begin at data_start.
inline TrackList track_list(std::span<const std::uint8_t> block, ImageFormat format, std::int64_t data_start,
                            std::int64_t track_bytes) {
  const bool standard = format == ImageFormat::StandardDsk;
  return {block, format, data_start, standard ? standard_einstein_entries(block, track_bytes) : SECTOR_INFO_MAX};
}

// The entries listed: the block's sector count (signed), at most the 29
// that fit in the block, none for a negative count.
inline std::int32_t track_list_count(const TrackList& list) {
  return std::clamp<std::int32_t>(read_s8(list.block, TRACK_INFO_SECTOR_COUNT), 0, SECTOR_INFO_MAX);
}

// The first entries of the list that a reader can find a sector by.
inline std::int32_t track_list_findable(const TrackList& list) {
  return std::min(track_list_count(list), list.reach);
}

// One entry of the list. Where its data lie is fixed by the walk; its
// fields are read from the block when asked for, so that a walk that looks
// for an id reads only the ids, and the lengths of the entries it passes.
struct ListedSector {
  std::span<const std::uint8_t> block{};  // the list's block
  ImageFormat format = ImageFormat::Dsk;  // the layout that gives its length
  std::int32_t index = 0;   // its place in the list, 0 first
  std::size_t entry = 0;    // offset of its entry in the block
  std::int64_t offset = 0;  // of its data: the list's data start plus the lengths before it
  bool findable = false;    // a reader finds the sector by its id (index below the list's reach)

  std::int32_t id() const { return read_s8(block, entry + SECTOR_INFO_ID); }  // signed 8-bit
  std::uint8_t size_code() const { return read_u8(block, entry + SECTOR_INFO_SIZE_CODE); }
  std::uint8_t status1() const { return read_u8(block, entry + SECTOR_INFO_STATUS1); }
  std::uint8_t status2() const { return read_u8(block, entry + SECTOR_INFO_STATUS2); }
  // Of its data, signed, as the layout gives it.
  std::int32_t length() const { return listed_sector_length(format, block, index); }
  // Its status registers record that the controller could not read it.
  bool read_error() const {
    return (status1() & STATUS1_READ_ERRORS) != 0 || (status2() & STATUS2_READ_ERRORS) != 0;
  }
  // Findable, id 0-9 and 512 bytes long: an Einstein sector.
  bool einstein() const { return findable && id() >= 0 && id() < SECTORS_PER_TRACK && length() == SECTOR_BYTES; }
};

// List entry `index`, whose data begin at `offset`.
inline ListedSector listed_sector(const TrackList& list, std::int32_t index, std::int64_t offset) {
  return {list.block, list.format, index, sector_info_offset(index), offset, index < list.reach};
}

// The entries of a list in turn, for a range-for:
//   for (const ListedSector& sector : TrackListWalk(list)) ...
// The findable entries come first, so a reader looking for an id stops at
// the first entry that is not findable.
class TrackListWalk {
 public:
  struct End {};
  class Iterator {
   public:
    explicit Iterator(const TrackList& list)
        : list_(&list), count_(track_list_count(list)), sector_(listed_sector(list, 0, list.data_start)) {}
    const ListedSector& operator*() const { return sector_; }
    const ListedSector* operator->() const { return &sector_; }
    Iterator& operator++() {
      // A negative length earlier in the list moves later data back: such
      // an offset can lie before the file, where a reader finds nothing.
      sector_ = listed_sector(*list_, sector_.index + 1, sector_.offset + sector_.length());
      return *this;
    }
    bool operator!=(End) const { return sector_.index < count_; }

   private:
    const TrackList* list_;
    std::int32_t count_;
    ListedSector sector_;
  };

  explicit TrackListWalk(const TrackList& list) : list_(list) {}
  Iterator begin() const { return Iterator(list_); }
  End end() const { return {}; }

 private:
  TrackList list_;
};

}  // namespace korlix
