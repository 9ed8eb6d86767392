#include "dosdir/directory.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

#include "base/memory.h"
#include "base/report.h"
#include "base/settings.h"
#include "dosdir/extent_links.h"
#include "image/image_format.h"

namespace korlix {
namespace {

constexpr std::int32_t ENTRIES_PER_SECTOR = SECTOR_BYTES / DIR_ENTRY_BYTES;  // 16
constexpr FileNumber NO_OWNER = FileNumber::None;

const DirEntry& stored(const Directory& dir, EntryIndex index) {
  return dir.entries[static_cast<std::size_t>(index)];
}

// Offers the 64 raw entries of logical sectors 0 to 3 of the loaded
// directory cylinder to `live` and to `deleted` (either may be null), each
// in its own mode, from one reading of each sector. Entries passed over
// still count towards the 64.
void add_directory_sectors(DiscImage* image, Directory* live, Directory* deleted) {
  std::int32_t offered = 0;
  for (std::int32_t sector = 0; offered < DIRECTORY_ENTRIES; ++sector) {
    std::span<const std::uint8_t> bytes(image_find_sector(image, RESERVED_TRACKS, sector), SECTOR_BYTES);
    for (std::int32_t slot = 0; slot < ENTRIES_PER_SECTOR && offered < DIRECTORY_ENTRIES; ++slot, ++offered) {
      auto raw = bytes.subspan(static_cast<std::size_t>(slot * DIR_ENTRY_BYTES)).first<DIR_ENTRY_BYTES>();
      if (live != nullptr) dir_add(live, raw, false);
      if (deleted != nullptr) dir_add(deleted, raw, true);
    }
  }
}

// The image at path, read up to the directory's cylinder; null after a
// report.
// Passes over the system cylinders as a drive reads them (each DSK track's
// Track-Info block lies where the track before it ended), then reads the
// first cylinder after them, where the directory lives, into the buffers.
// A bad track has been reported by the reader as it was read or passed.
void read_to_directory(DiscImage* image) {
  image_rewind(image);
  for (std::int32_t passed = 0; passed < RESERVED_TRACKS; ++passed) image_pass_cylinder(image);
  image_read_cylinder(image);
}

// Blocks of the data area: every track after the system tracks, on every
// side, cut to whole blocks. The header fields are signed bytes, so a
// damaged header can make this 0 or negative: then the area has no blocks.
std::int32_t data_area_blocks(const DiscImage& image) {
  const std::int32_t bytes =
      image_sides(image) * (image_tracks(image) - RESERVED_TRACKS) * SECTORS_PER_TRACK * SECTOR_BYTES;
  return bytes / BLOCK_BYTES;
}

// Owners of the blocks of the data area, into `table`. A file owns the first
// blocks of its extents, in chain order, that its byte count reaches: one
// per 2048 bytes, a part block counting whole. Later files overwrite
// earlier ones, so a block claimed twice shows the higher file number.
// Block numbers outside the data area (an entry can name any 16-bit block)
// own no place in the table.
void fill_owner_map(const Directory& dir, std::vector<FileNumber>& table) {
  const auto table_blocks = static_cast<std::int32_t>(table.size());
  for (FileNumber file{0}; file < FileNumber{dir.file_count}; ++file) {
    const EntryIndex first = dir.files[static_cast<std::size_t>(file)];
    std::int32_t reached = (dir_file_bytes(&dir, first) + BLOCK_BYTES - 1) / BLOCK_BYTES;
    for (EntryIndex link = first; link != EntryIndex::None && reached > 0;
         link = dir_next_extent(&dir, link)) {
      const DirEntry& extent = stored(dir, link);
      for (std::int32_t slot = 0; slot < extent.used_blocks() && reached > 0; ++slot, --reached) {
        const std::int32_t block = extent.block(slot);
        if (block >= 0 && block < table_blocks) table[static_cast<std::size_t>(block)] = file;
      }
    }
  }
}

// The owner table of the directory's data area. False after a report.
bool make_owner_map(const Directory& dir) {
  try {
    dir.owner_map.assign(static_cast<std::size_t>(std::max(dir.data_blocks, 0)), NO_OWNER);
  } catch (const std::bad_alloc&) {
    dir.owner_map.clear();
    report_error("Cannot allocate memory for directory", nullptr, ErrorClass::Resource);
    return false;
  }
  fill_owner_map(dir, dir.owner_map);
  dir.owner_map_made = true;
  return true;
}

}  // namespace

RecordName entry_record_name(const DirEntry& entry) {
  RecordName name{};
  std::copy_n(entry.bytes.begin(), name.size(), name.begin());
  return name;
}

Directory* dir_create(std::int32_t capacity) {
  std::unique_ptr<Directory> dir = capacity >= 0 ? memory_new<Directory>() : nullptr;
  if (dir != nullptr) {
    dir->capacity = capacity;
    try {
      dir->entries.reserve(static_cast<std::size_t>(capacity));
      links_reserve(*dir);
    } catch (const std::bad_alloc&) {
      dir.reset();
    } catch (const std::length_error&) {
      dir.reset();
    }
  }
  if (dir == nullptr) {
    report_error("Cannot allocate memory for directory", nullptr, ErrorClass::Resource);
    return nullptr;
  }
  return dir.release();
}

void dir_free(Directory* dir) { delete dir; }

bool dir_add(Directory* dir, std::span<const std::uint8_t, DIR_ENTRY_BYTES> raw_entry, bool deleted_mode) {
  if (dir == nullptr) return false;
  DirEntry entry;
  std::copy(raw_entry.begin(), raw_entry.end(), entry.bytes.begin());
  bool deleted = entry.user() == DIR_DELETED_USER;
  if (deleted != deleted_mode) return true;
  // Deleted entries are kept as user 0 so that the extents of one deleted
  // file chain together whatever user they once belonged to.
  if (deleted) entry.bytes[DIR_ENTRY_USER] = 0;
  if (dir->entry_count >= dir->capacity) {
    report_error("Directory contains too many entries", nullptr, ErrorClass::Resource);
    return false;
  }
  // Within the reserved capacity: nothing reallocates.
  const EntryIndex added{dir->entry_count};
  dir->entries.push_back(entry);
  dir->next_extent.push_back(EntryIndex::None);
  dir->next_same_key.push_back(EntryIndex::None);
  if (entry.ex() == 0) dir->files.push_back(added);
  dir->entry_count = static_cast<std::int32_t>(added) + 1;
  dir->file_count = static_cast<std::int32_t>(dir->files.size());
  links_add_entry(*dir, added);
  dir->owner_map_made = false;
  return true;
}

Directory* dir_load(DiscImage* image, bool deleted_mode) {
  if (image == nullptr) return nullptr;
  read_to_directory(image);
  DirectoryPtr dir(dir_create(DIRECTORY_ENTRIES));
  if (dir == nullptr) return nullptr;
  add_directory_sectors(image, deleted_mode ? nullptr : dir.get(), deleted_mode ? dir.get() : nullptr);
  dir->data_blocks = data_area_blocks(*image);
  return dir.release();
}

bool dir_load_both(DiscImage* image, DirectoryPtr* out_live, DirectoryPtr* out_deleted) {
  if (image == nullptr) return false;
  read_to_directory(image);
  DirectoryPtr live(dir_create(DIRECTORY_ENTRIES));
  if (live == nullptr) return false;
  DirectoryPtr deleted(dir_create(DIRECTORY_ENTRIES));
  if (deleted == nullptr) return false;
  add_directory_sectors(image, live.get(), deleted.get());
  live->data_blocks = data_area_blocks(*image);
  deleted->data_blocks = live->data_blocks;
  *out_live = std::move(live);
  *out_deleted = std::move(deleted);
  return true;
}

std::int32_t dir_file_bytes(const Directory* dir, EntryIndex index) {
  if (!dir_valid_index(dir, index)) return 0;
  std::int32_t bytes = 0;
  for (EntryIndex link = index; link != EntryIndex::None; link = dir_next_extent(dir, link)) {
    bytes += stored(*dir, link).records() * RECORD_BYTES;
  }
  return bytes;
}

std::int32_t dir_extent_count(const Directory* dir, EntryIndex index) {
  std::int32_t extents = 0;
  for (EntryIndex link = index; dir_valid_index(dir, link); link = dir_next_extent(dir, link)) ++extents;
  return extents;
}

BlockListPtr dir_block_list(const Directory* dir, EntryIndex index) {
  if (!dir_valid_index(dir, index)) return nullptr;
  std::int32_t count = 0;
  for (EntryIndex link = index; link != EntryIndex::None; link = dir_next_extent(dir, link)) {
    count += stored(*dir, link).used_blocks();
  }
  if (count == 0) return nullptr;
  BlockListPtr list = memory_new<BlockList>();
  if (list == nullptr) return nullptr;
  try {
    list->blocks.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The reserve holds every block, so appending them cannot throw.
  list->total_bytes = dir_append_blocks(dir, index, list->blocks);
  list->block_count = static_cast<std::int32_t>(list->blocks.size());
  return list;
}

std::int32_t dir_append_blocks(const Directory* dir, EntryIndex index, std::vector<std::int32_t>& blocks) {
  if (!dir_valid_index(dir, index)) return 0;
  std::int32_t total_bytes = 0;
  for (EntryIndex link = index; link != EntryIndex::None; link = dir_next_extent(dir, link)) {
    const DirEntry& extent = stored(*dir, link);
    total_bytes += extent.records() * RECORD_BYTES;
    // Every used slot is taken as it stands, 0 included: the list mirrors the
    // entries, and its users decide what a block number means.
    // All eight slots are read, a fixed count that needs no test of its
    // own, and the used ones (at most eight) appended together.
    std::array<std::int32_t, DIR_ENTRY_BLOCK_SLOTS> slots;
    for (std::int32_t slot = 0; slot < DIR_ENTRY_BLOCK_SLOTS; ++slot)
      slots[static_cast<std::size_t>(slot)] = extent.block(slot);
    blocks.insert(blocks.end(), slots.begin(), slots.begin() + extent.used_blocks());
  }
  return total_bytes;
}

SearchStart dir_find_next(const Directory* dir, SearchStart start, NameKeyView pattern, EntryIndex* out_index,
                          const DirEntry** out_entry, FileNumber* out_file) {
  const auto first = static_cast<std::int32_t>(start);
  if (dir == nullptr || first < 0 || first >= dir->file_count) return SearchStart::Done;
  for (FileNumber n{first}; n < FileNumber{dir->file_count}; ++n) {
    const EntryIndex index = dir->files[static_cast<std::size_t>(n)];
    if (!name_match(pattern, stored(*dir, index).key())) continue;
    if (out_index != nullptr) *out_index = index;
    if (out_entry != nullptr) *out_entry = &stored(*dir, index);
    if (out_file != nullptr) *out_file = n;
    return search_from(FileNumber{static_cast<std::int32_t>(n) + 1});
  }
  return SearchStart::Done;
}

// A pattern can match many names, so the files are searched in turn.
EntryIndex dir_find_name(const Directory* dir, NameKeyView key) {
  if (dir == nullptr) return EntryIndex::None;
  for (const EntryIndex index : dir->files) {
    if (name_match(key, stored(*dir, index).key())) return index;
  }
  return EntryIndex::None;
}

// A name without wildcards is looked up in the name index: the lowest
// extent 0 entry of that name is the first file of it.
EntryIndex dir_find_same_name(const Directory* dir, NameKeyView key) {
  return dir != nullptr ? links_first(*dir, key, 0) : EntryIndex::None;
}

bool dir_build_owner_map(Directory* dir, std::int32_t data_blocks) {
  if (dir == nullptr) return false;
  dir->data_blocks = data_blocks;
  return make_owner_map(*dir);
}

const std::vector<FileNumber>& dir_owner_map(const Directory& dir) {
  if (!dir.owner_map_made) make_owner_map(dir);
  return dir.owner_map;
}

// Blocks count in 512-byte sectors from the start of the data area, ten
// sectors to a linear track whatever the number of sides.
TrackSector block_sector(std::int32_t offset, std::int32_t block) {
  std::int32_t sector_in_area = block * SECTORS_PER_BLOCK + (offset % BLOCK_BYTES) / SECTOR_BYTES;
  return TrackSector{sector_in_area / SECTORS_PER_TRACK + RESERVED_TRACKS,
                     sector_in_area % SECTORS_PER_TRACK};
}

}  // namespace korlix
