// The room a directory leaves for new files: its free entries and the
// blocks of the data area that no file holds, found from the directory's
// 32-byte entries as the disc stores them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korlix {

// The free entries (slot numbers) and free blocks, in the order a writer
// takes them.
struct DirectoryRoom {
  std::vector<std::int32_t> entries;
  std::vector<std::int32_t> blocks;
};

// The room left by the directory `raw` (whole 32-byte entries, slot 0
// first) on a data area of `data_blocks` blocks whose block 0 holds the
// directory. A free entry is one of user 0xE5. A free block is one that no
// block slot of a live entry names (all eight slots, as the DOS counts
// them, whatever the record count); block 0 is never free.
DirectoryRoom directory_room(std::span<const std::uint8_t> raw, std::int32_t data_blocks);

}  // namespace korlix
