// The room a directory leaves for new files: its free entries and the
// blocks of the data area that no file holds, found from the directory's
// 32-byte entries as the disc stores them. A deleted file stays on the
// disc, and DELGET brings it back, until its entry or one of its blocks is
// used again, so the room is ordered to keep deleted files whole while
// other room is left.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/records.h"
#include "dosdir/name_key.h"
#include "image/disc_image.h"

namespace korlix {

// The free entries (slot numbers) and free blocks, in the order a writer
// takes them.
struct DirectoryRoom {
  // Never-used entries (all 32 bytes 0xE5, as formatting left them) first,
  // then deleted files' entries, each lowest first.
  std::vector<std::int32_t> entries;
  // Blocks that no deleted entry names first, then those one does, each
  // lowest first.
  std::vector<std::int32_t> blocks;
};

// The room left by the directory `raw` (whole 32-byte entries, slot 0
// first) on a data area of `data_blocks` blocks whose block 0 holds the
// directory. A free entry is one of user 0xE5. A free block is one that no
// block slot of a live entry names (all eight slots, as the DOS counts
// them, whatever the record count); block 0 is never free. A deleted entry
// names the blocks of the slots its record count uses: those DELGET reads.
DirectoryRoom directory_room(std::span<const std::uint8_t> raw, std::int32_t data_blocks);

// The deleted files of `raw` that taking the entries `taken_entries` and
// the blocks `taken_blocks` writes over, each once, in the order of their
// first entry: a file (extent 0 and the extents that chain to it) under
// its extent 0's name, and extents that chain to no extent 0 under their
// own name, one for each name. Each name's user byte is 0, as DELDIR
// keeps a deleted file's.
std::vector<RecordName> deleted_files_written_over(std::span<const std::uint8_t> raw,
                                                   std::span<const std::int32_t> taken_entries,
                                                   std::span<const std::int32_t> taken_blocks,
                                                   std::int32_t data_blocks);

// The directory's 64 raw entries (32 bytes each, slot 0 first) into `raw`
// (at most its room), as the loader reads them from the loaded directory
// cylinder, without a word: the loader has warned of what it could not read.
void directory_raw_entries(DiscImage* image, std::span<std::uint8_t> raw);

// True when a live entry of user 0 in `raw` has the name `key` (its user
// byte 0), compared on the low 7 bits: a new file of user 0 cannot take it.
bool name_taken(std::span<const std::uint8_t> raw, NameKeyView key);

// The 128-byte records a file of `length` bytes fills, the last one
// perhaps in part.
std::int32_t file_records(std::int64_t length);
// The blocks a file of `length` bytes takes.
std::int64_t file_blocks_needed(std::int64_t length);
// The directory entries a file of `length` bytes takes: one per extent of
// 128 records, and one for an empty file.
std::int64_t file_entries_needed(std::int64_t length);

// Where a new file goes: its blocks in file order and its directory
// entries (slot numbers), extent 0 first.
struct FilePlace {
  std::vector<std::int32_t> blocks;
  std::vector<std::int32_t> entries;
};

// What the room lacks for the first file that does not fit.
enum class RoomShortage : std::int32_t {
  None,     // every file fits
  Entries,  // the free entries run out (whether or not the blocks do too)
  Blocks,   // the free blocks run out, or the file is longer than the data area
};

// New files placed in the room of a directory.
struct RoomPlacement {
  std::vector<FilePlace> places;  // the files that fit, in turn, until one does not
  RoomShortage shortage = RoomShortage::None;  // of the file after the last placed
  // When every file fits, the deleted files their entries and blocks
  // write over (deleted_files_written_over).
  std::vector<RecordName> overwritten;
};

// Places files of the byte lengths `lengths`, in turn, in the room of the
// directory `raw` on a data area of `data_blocks` blocks: each takes its
// blocks and entries in the order the room lists them, which keeps deleted
// files whole while other room is left.
RoomPlacement place_files(std::span<const std::uint8_t> raw, std::int32_t data_blocks,
                          std::span<const std::int64_t> lengths);

}  // namespace korlix
