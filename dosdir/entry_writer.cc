/*
 * Turns a new file into bytes on a disc image: directory entries are built in a memory copy of the
 * directory, and data sectors go straight into the image copy. An entry reaches the image only
 * when write_directory_sectors is run on that memory afterwards. Writing and checking share
 * file_sector_bytes, so the read-back compares the padding as well as the contents.
 */
#include "dosdir/entry_writer.h"

#include <algorithm>
#include <array>

#include "base/byte_writer.h"

namespace korlix {
namespace {

// The directory's own block: the first of the data area.
constexpr std::int32_t DIRECTORY_BLOCK = 0;
constexpr std::int32_t ENTRIES_PER_SECTOR = SECTOR_BYTES / DIR_ENTRY_BYTES;

}  // namespace

void encode_file_entries(std::span<std::uint8_t> raw, NameKeyView key, std::int32_t records,
                         const FilePlace& place) {
  for (std::size_t extent = 0; extent < place.entries.size(); ++extent) {
    const auto at = static_cast<std::size_t>(place.entries[extent]) * DIR_ENTRY_BYTES;
    // The sign is tested on the slot itself, since the cast makes a negative one huge. Testing
    // `at` first keeps the subtraction from wrapping. A skipped entry still uses up its extent
    // number.
    if (place.entries[extent] < 0 || at >= raw.size() || raw.size() - at < DIR_ENTRY_BYTES) continue;
    const std::span<std::uint8_t> entry = raw.subspan(at, DIR_ENTRY_BYTES);
    std::fill(entry.begin(), entry.end(), 0);
    std::copy(key.begin(), key.end(), entry.begin());
    write_u8(entry, DIR_ENTRY_EX, static_cast<std::uint8_t>(extent));
    const auto first_record = static_cast<std::int32_t>(extent) * MAX_EXTENT_RECORDS;
    // A file of 300 records gets 128, 128 and 44. `place` must not hold more extents than the
    // records need, or the difference turns negative and is cut to a byte.
    write_u8(entry, DIR_ENTRY_RC, static_cast<std::uint8_t>(std::min(MAX_EXTENT_RECORDS, records - first_record)));
    for (std::int32_t slot = 0; slot < DIR_ENTRY_BLOCK_SLOTS; ++slot) {
      // The block list runs on across extents: slot 2 of extent 1 takes blocks[10].
      const std::size_t index = extent * DIR_ENTRY_BLOCK_SLOTS + static_cast<std::size_t>(slot);
      if (index >= place.blocks.size()) break;
      write_le16(entry, static_cast<std::size_t>(DIR_ENTRY_BLOCKS + 2 * slot),
                 static_cast<std::uint16_t>(place.blocks[index]));
    }
  }
}

void file_sector_bytes(std::span<const std::uint8_t> contents, std::int32_t records, std::size_t offset,
                       std::span<std::uint8_t, SECTOR_BYTES> sector) {
  const std::size_t records_end = static_cast<std::size_t>(records) * RECORD_BYTES;
  // Turns a position in the file into one in this sector, 0 if before it and SECTOR_BYTES if past
  // it. With 512-byte sectors, 300 bytes in 3 records give 300 of data, 84 of 0x1A and 128 of
  // 0xE5.
  const auto part = [offset](std::size_t end) { return std::clamp(end, offset, offset + SECTOR_BYTES) - offset; };
  const std::size_t data = part(std::min(contents.size(), records_end));
  const std::size_t filled = part(records_end);
  // Past the end of the contents `data` is 0, and the min keeps the iterator within range.
  std::copy_n(contents.begin() + static_cast<std::ptrdiff_t>(std::min(offset, contents.size())), data,
              sector.begin());
  std::fill(sector.begin() + static_cast<std::ptrdiff_t>(data), sector.begin() + static_cast<std::ptrdiff_t>(filled),
            END_OF_FILE);
  std::fill(sector.begin() + static_cast<std::ptrdiff_t>(filled), sector.end(), BLANK_BYTE);
}

void write_file_blocks(ImageCopy& copy, std::span<const std::uint8_t> contents, std::int32_t records,
                       std::span<const std::int32_t> blocks) {
  // Runs to the end of the last block, not of the records, so no earlier bytes stay in the file's
  // blocks.
  for (std::size_t offset = 0; offset < blocks.size() * BLOCK_BYTES; offset += SECTOR_BYTES) {
    const TrackSector where = block_sector(static_cast<std::int32_t>(offset), blocks[offset / BLOCK_BYTES]);
    file_sector_bytes(contents, records, offset, copy_sector_for_writing(copy, where));
  }
}

void write_directory_sectors(ImageCopy& copy, std::span<const std::uint8_t> raw,
                             std::span<const std::int32_t> slots) {
  const std::size_t sectors = raw.size() / SECTOR_BYTES;
  std::vector<bool> changed(sectors, false);
  for (const std::int32_t slot : slots) {
    const auto sector = static_cast<std::size_t>(slot / ENTRIES_PER_SECTOR);
    // Division rounds towards zero, so slot -1 would otherwise mark sector 0.
    if (slot >= 0 && sector < sectors) changed[sector] = true;
  }
  for (std::size_t sector = 0; sector < sectors; ++sector) {
    if (!changed[sector]) continue;
    const TrackSector where = block_sector(static_cast<std::int32_t>(sector) * SECTOR_BYTES, DIRECTORY_BLOCK);
    std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(sector * SECTOR_BYTES), SECTOR_BYTES,
                copy_sector_for_writing(copy, where).begin());
  }
}

bool file_reads_back(const Directory* dir, DiscImage* image, NameKeyView key, std::span<const std::uint8_t> contents,
                     std::int32_t records) {
  const EntryIndex index = dir_find_same_name(dir, key);
  if (index == EntryIndex::None || dir_file_bytes(dir, index) != records * RECORD_BYTES) return false;
  const BlockListPtr list = dir_block_list(dir, index);
  // Having no block list is right only for an empty file.
  if (!list) return records == 0;
  std::array<std::uint8_t, SECTOR_BYTES> meant{};
  for (std::int32_t offset = 0; offset < list->total_bytes; offset += SECTOR_BYTES) {
    const TrackSector where = block_sector(offset, list->blocks[static_cast<std::size_t>(offset / BLOCK_BYTES)]);
    const std::uint8_t* sector = image_sector_at(image, where.track, where.sector);
    file_sector_bytes(contents, records, static_cast<std::size_t>(offset), meant);
    if (sector == nullptr || !std::equal(sector, sector + SECTOR_BYTES, meant.begin())) return false;
  }
  return true;
}

}  // namespace korlix
