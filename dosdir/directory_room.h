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

}  // namespace korlix
