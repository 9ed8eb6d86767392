#include "dosdir/directory_room.h"

#include "base/byte_reader.h"
#include "dosdir/directory.h"

namespace korlix {
namespace {

// The directory's own block: the first of the data area.
constexpr std::int32_t DIRECTORY_BLOCK = 0;

std::int32_t slot_count(std::span<const std::uint8_t> raw) {
  return static_cast<std::int32_t>(raw.size() / DIR_ENTRY_BYTES);
}

std::span<const std::uint8_t> slot_bytes(std::span<const std::uint8_t> raw, std::int32_t slot) {
  return raw.subspan(static_cast<std::size_t>(slot) * DIR_ENTRY_BYTES, DIR_ENTRY_BYTES);
}

}  // namespace

DirectoryRoom directory_room(std::span<const std::uint8_t> raw, std::int32_t data_blocks) {
  DirectoryRoom room;
  std::vector<bool> used(static_cast<std::size_t>(std::max(data_blocks, 0)), false);
  for (std::int32_t slot = 0; slot < slot_count(raw); ++slot) {
    const auto entry = slot_bytes(raw, slot);
    if (entry[DIR_ENTRY_USER] == DIR_DELETED_USER) {
      room.entries.push_back(slot);
      continue;
    }
    for (std::int32_t number = 0; number < DIR_ENTRY_BLOCK_SLOTS; ++number) {
      const std::int32_t block = read_le16(entry, static_cast<std::size_t>(DIR_ENTRY_BLOCKS + 2 * number));
      if (block != 0 && block < data_blocks) used[static_cast<std::size_t>(block)] = true;
    }
  }
  for (std::int32_t block = DIRECTORY_BLOCK + 1; block < data_blocks; ++block) {
    if (!used[static_cast<std::size_t>(block)]) room.blocks.push_back(block);
  }
  return room;
}

}  // namespace korlix
