// The Einstein DOS directory: CP/M 2.2 style 32-byte entries, one per
// extent of a file, each naming up to eight 2048-byte allocation blocks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/byte_reader.h"
#include "base/records.h"
#include "dosdir/name_key.h"
#include "image/disc_image.h"

namespace korlix {

// An entry index (position among the stored entries) and a file number
// (position among the files) count different things, so each is a type of
// its own: one cannot be passed where the other is meant. None is the -1
// that stands for no entry, or for no file (a free block, no match).
// static_cast gives the number where it picks an element of a vector.
enum class EntryIndex : std::int32_t { None = -1 };
enum class FileNumber : std::int32_t { None = -1 };

// Stepping through the entries, or the files, in turn.
constexpr EntryIndex& operator++(EntryIndex& index) {
  return index = EntryIndex{static_cast<std::int32_t>(index) + 1};
}
constexpr FileNumber& operator++(FileNumber& file) {
  return file = FileNumber{static_cast<std::int32_t>(file) + 1};
}

// Where a search over the files goes on from. A search gives back the place
// after its match, which is not the file it found, so it is a type of its
// own: it cannot be passed, or counted on, as a file number.
enum class SearchStart : std::int32_t {
  FirstFile = 0,  // a search from the first file
  Done = -1,      // no further file matches
};

// The place from which a search looks at file number `file` first.
constexpr SearchStart search_from(FileNumber file) {
  return static_cast<SearchStart>(static_cast<std::int32_t>(file));
}

inline constexpr std::int32_t DIR_ENTRY_BYTES = 32;
inline constexpr std::int32_t DIR_ENTRY_USER = 0;  // 0xE5: deleted or never used
inline constexpr std::int32_t DIR_ENTRY_EX = 12;   // extent number
inline constexpr std::int32_t DIR_ENTRY_S1 = 13;
inline constexpr std::int32_t DIR_ENTRY_S2 = 14;
inline constexpr std::int32_t DIR_ENTRY_RC = 15;      // 128-byte records in this extent
inline constexpr std::int32_t DIR_ENTRY_BLOCKS = 16;  // eight little-endian 16-bit numbers
inline constexpr std::int32_t DIR_ENTRY_BLOCK_SLOTS = 8;
inline constexpr std::uint8_t DIR_DELETED_USER = 0xE5;
inline constexpr std::int32_t RECORD_BYTES = 128;
inline constexpr std::int32_t MAX_EXTENT_RECORDS = 128;  // 16 KiB per entry
inline constexpr std::int32_t BLOCK_BYTES = 2048;
inline constexpr std::int32_t RECORDS_PER_BLOCK = BLOCK_BYTES / RECORD_BYTES;
inline constexpr std::int32_t SECTORS_PER_BLOCK = 4;

struct DirEntry {
  std::array<std::uint8_t, DIR_ENTRY_BYTES> bytes{};

  std::uint8_t user() const { return bytes[DIR_ENTRY_USER]; }
  std::int32_t ex() const { return bytes[DIR_ENTRY_EX]; }
  std::int32_t rc() const { return bytes[DIR_ENTRY_RC]; }
  // Records that count: an rc above 128 is damage, since an entry has only
  // eight block slots and can never hold more than 128 records. Counting it
  // as 128 everywhere keeps the listed size, the block list and the copied
  // bytes in agreement.
  std::int32_t records() const { return std::min(rc(), MAX_EXTENT_RECORDS); }
  // Blocks this extent uses: (records + 15) / 16, at most 8.
  std::int32_t used_blocks() const { return (records() + RECORDS_PER_BLOCK - 1) / RECORDS_PER_BLOCK; }
  // Slot 0-7; -1 for a slot outside them, since block 0 is a real block
  // number. Defined here, as the other accessors are, since every listing
  // and block list asks it for every block of every file.
  std::int32_t block(std::int32_t slot) const {
    if (slot < 0 || slot >= DIR_ENTRY_BLOCK_SLOTS) return -1;
    return read_le16(bytes, static_cast<std::size_t>(DIR_ENTRY_BLOCKS + 2 * slot));
  }
  NameKeyView key() const { return NameKeyView(bytes.data(), NAME_KEY_BYTES); }
};

// The entry's name bytes (user byte first) as the records carry them.
RecordName entry_record_name(const DirEntry& entry);

// A place of the directory's name index: the first and the last entry of one
// name and extent number, in entry order; first is None while the place is
// free.
struct NameIndexSlot {
  EntryIndex first = EntryIndex::None;
  EntryIndex last = EntryIndex::None;
};

struct Directory {
  std::int32_t capacity = 0;
  std::int32_t entry_count = 0;
  std::int32_t file_count = 0;
  std::vector<DirEntry> entries;  // entry_count entries in the order added; room for capacity
  // The extent 0 entry of each file, in entry order: file n is files[n].
  std::vector<EntryIndex> files;
  // Per entry: the next extent of its file (None after the last), and the next
  // entry of the same name and extent number (None when none follows).
  std::vector<EntryIndex> next_extent;
  std::vector<EntryIndex> next_same_key;
  // Open addressing over name and extent number, four times the capacity in
  // places (a power of two): at most a quarter full, so that a name is
  // nearly always found at its first place, and a place is always free.
  std::vector<NameIndexSlot> name_index;
  // Blocks of the data area of the image the directory was loaded from.
  std::int32_t data_blocks = 0;
  // One per block of the data area: the file that owns the block, or None.
  // Made when first asked for: only some commands read it.
  mutable std::vector<FileNumber> owner_map;
  mutable bool owner_map_made = false;
};

struct BlockList {
  std::int32_t total_bytes = 0;
  std::int32_t block_count = 0;
  std::vector<std::int32_t> blocks;  // file order; blocks[offset / 2048] holds byte offset
};
using BlockListPtr = std::unique_ptr<BlockList>;

// Null after "Cannot allocate memory for directory". Release with dir_free.
Directory* dir_create(std::int32_t capacity);
void dir_free(Directory* dir);
struct DirectoryCloser {
  void operator()(Directory* dir) const { dir_free(dir); }
};
using DirectoryPtr = std::unique_ptr<Directory, DirectoryCloser>;

// Offers one raw 32-byte entry (normal mode keeps live entries, deleted mode
// keeps 0xE5 entries as user 0). An entry kept is linked at once into its
// file's chain of extents. False after "Directory contains too many
// entries".
bool dir_add(Directory* dir, std::span<const std::uint8_t, DIR_ENTRY_BYTES> raw_entry, bool deleted_mode);

// Loads the directory of an opened image (live entries, or in deleted mode
// the deleted ones): reads the image from its first cylinder on to the
// directory cylinder, which stays loaded. The reader's warnings go to the
// run's sink as the cylinders are read. Null after a report, or for a null
// image (whose opening was reported). The caller releases the directory
// with dir_free; the image stays the caller's.
Directory* dir_load(DiscImage* image, bool deleted_mode);
// Loads both directories of an opened image, the live entries and the
// deleted ones (as the two modes keep them), from one reading of its
// directory sectors: the reader's warnings come once. False after a report,
// or for a null image.
bool dir_load_both(DiscImage* image, DirectoryPtr* out_live, DirectoryPtr* out_deleted);

// The accessors below are defined here, as the entry's are, since every
// check and listing asks them for every file and every extent.
// True when index names one of the directory's entries.
inline bool dir_valid_index(const Directory* dir, EntryIndex index) {
  const auto number = static_cast<std::int32_t>(index);
  return dir != nullptr && number >= 0 && number < dir->entry_count;
}
inline std::int32_t dir_file_count(const Directory* dir) { return dir != nullptr ? dir->file_count : 0; }
// File n's extent 0 entry; None for a number that names no file.
inline EntryIndex dir_nth_file(const Directory* dir, FileNumber n) {
  const auto number = static_cast<std::int32_t>(n);
  if (dir == nullptr || number < 0 || number >= dir->file_count) return EntryIndex::None;
  return dir->files[static_cast<std::size_t>(n)];
}
// Null for an index that names no entry.
inline const DirEntry* dir_entry(const Directory* dir, EntryIndex index) {
  return dir_valid_index(dir, index) ? &dir->entries[static_cast<std::size_t>(index)] : nullptr;
}
// Extents chain by name (user byte included) and by an ex exactly one
// higher, so a chain can never revisit an entry and has at most 256 links.
// The names must be the same: a '?' in an entry is a character of the disc,
// not a wildcard, or an entry named "????????.???" would join every file.
// Each entry was linked to its next extent as it was added.
inline EntryIndex dir_next_extent(const Directory* dir, EntryIndex index) {
  if (!dir_valid_index(dir, index)) return EntryIndex::None;
  return dir->next_extent[static_cast<std::size_t>(index)];
}
std::int32_t dir_file_bytes(const Directory* dir, EntryIndex index);
// The entries in the chain of extents from index (0 for a bad index).
std::int32_t dir_extent_count(const Directory* dir, EntryIndex index);
// Null for an empty file (no records), a bad index, or no memory.
BlockListPtr dir_block_list(const Directory* dir, EntryIndex index);
// Appends the blocks of dir_block_list's list to `blocks` (none for a bad
// index) and gives its total_bytes, without a record of its own: for a
// caller that keeps the lists of every file in one array. Throws
// std::bad_alloc when memory is short.
std::int32_t dir_append_blocks(const Directory* dir, EntryIndex index, std::vector<std::int32_t>& blocks);
// Finds the first file from `start` on whose name matches pattern, and
// gives its entry index, its entry and its file number (each when asked
// for). Returns where the next search starts, or Done when no further file
// matches.
SearchStart dir_find_next(const Directory* dir, SearchStart start, NameKeyView pattern, EntryIndex* out_index,
                          const DirEntry** out_entry, FileNumber* out_file = nullptr);
// The first file whose name matches key, '?' in key a wildcard (a pattern
// the user typed); None when none does.
EntryIndex dir_find_name(const Directory* dir, NameKeyView key);
// The first file whose name is the same as key (name_equal: no wildcards,
// for a name taken from another directory); None when none is.
EntryIndex dir_find_same_name(const Directory* dir, NameKeyView key);
// Gives every block from 0 to data_blocks - 1 its owner: the highest file
// number whose block list, within the file's byte count, holds the block.
// dir_owner_map makes the same table on first use, for the data area that
// dir_load found. False after "Cannot allocate memory for directory".
bool dir_build_owner_map(Directory* dir, std::int32_t data_blocks);
// The owner of every block of the data area, block 0 first (None: free). Made
// on first use unless dir_build_owner_map made it; should memory be short
// for it, that is reported and the table is empty.
const std::vector<FileNumber>& dir_owner_map(const Directory& dir);
// Where byte `offset` of a file lies, given the block that holds it.
TrackSector block_sector(std::int32_t offset, std::int32_t block);

}  // namespace korlix
