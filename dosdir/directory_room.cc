/*
 * Works out from a directory's raw entries which slots and blocks new files may take, hands them
 * out in order, and names the deleted files this destroys. directory_room builds two ordered
 * lists, and place_files deals from the front of both, so the order within them is what spares
 * deleted files. What was dealt then goes to deleted_files_written_over, which chains the deleted
 * entries in a temporary Directory to turn slots and blocks into file names. The functions keep no
 * state between calls, and nothing here writes to the image's directory.
 */
#include "dosdir/directory_room.h"

#include <algorithm>
#include <utility>

#include "base/byte_reader.h"
#include "base/record_sink.h"
#include "base/settings.h"
#include "dosdir/directory.h"
#include "image/image_format.h"

namespace korlix {
namespace {

// The directory's own block: the first of the data area.
constexpr std::int32_t DIRECTORY_BLOCK = 0;

std::int32_t slot_count(std::span<const std::uint8_t> raw) {
  return static_cast<std::int32_t>(raw.size() / DIR_ENTRY_BYTES);
}

// The slot must lie below slot_count(raw), as the loops here ensure: subspan does not check its
// bounds.
std::span<const std::uint8_t, DIR_ENTRY_BYTES> slot_bytes(std::span<const std::uint8_t> raw, std::int32_t slot) {
  return raw.subspan(static_cast<std::size_t>(slot) * DIR_ENTRY_BYTES).first<DIR_ENTRY_BYTES>();
}

// An entry formatting left: every byte 0xE5. Its user byte alone cannot
// tell it from a deleted file's.
bool never_used(std::span<const std::uint8_t> entry) {
  return std::all_of(entry.begin(), entry.end(), [](std::uint8_t byte) { return byte == BLANK_BYTE; });
}

// The second test matters because a blank entry would otherwise pass for a file: its record count
// 0xE5 is 229, counted as 128, giving eight blocks numbered 0xE5E5.
bool is_deleted_file_entry(std::span<const std::uint8_t> entry) {
  return entry[DIR_ENTRY_USER] == DIR_DELETED_USER && !never_used(entry);
}

// Marks in `named` the blocks of the data area that the entry's used slots
// name.
void mark_named_blocks(const DirEntry& entry, std::vector<bool>& named) {
  // A record count of 20 gives (20 + 15) / 16 = 2, so slots 2 to 7 are ignored whatever they hold.
  for (std::int32_t slot = 0; slot < entry.used_blocks(); ++slot) {
    const std::int32_t block = entry.block(slot);
    if (block >= 0 && static_cast<std::size_t>(block) < named.size()) named[static_cast<std::size_t>(block)] = true;
  }
}

std::vector<bool> blocks_deleted_entries_name(std::span<const std::uint8_t> raw, std::int32_t data_blocks) {
  // A negative count is raised to 0 first, since as a size_t it would ask for an enormous vector.
  std::vector<bool> named(static_cast<std::size_t>(std::max(data_blocks, 0)), false);
  for (std::int32_t slot = 0; slot < slot_count(raw); ++slot) {
    if (!is_deleted_file_entry(slot_bytes(raw, slot))) continue;
    DirEntry entry;
    std::copy_n(slot_bytes(raw, slot).begin(), DIR_ENTRY_BYTES, entry.bytes.begin());
    mark_named_blocks(entry, named);
  }
  return named;
}

// The deleted files' entries as DELDIR chains them, and the slot each
// came from.
struct DeletedEntries {
  DirectoryPtr dir;
  // Runs parallel to the directory's entries: slots[i] is the raw slot of entry i. A slot must
  // therefore be pushed exactly when an entry is kept.
  std::vector<std::int32_t> slots;
};

DeletedEntries deleted_entries(std::span<const std::uint8_t> raw) {
  DeletedEntries deleted;
  // With one place per raw slot, the deleted entries cannot outnumber the capacity.
  deleted.dir.reset(dir_create(slot_count(raw)));
  if (deleted.dir == nullptr) return deleted;
  for (std::int32_t slot = 0; slot < slot_count(raw); ++slot) {
    if (!is_deleted_file_entry(slot_bytes(raw, slot))) continue;
    if (dir_add(deleted.dir.get(), slot_bytes(raw, slot), true)) deleted.slots.push_back(slot);
  }
  return deleted;
}

}  // namespace

DirectoryRoom directory_room(std::span<const std::uint8_t> raw, std::int32_t data_blocks) {
  DirectoryRoom room;
  std::vector<bool> used(static_cast<std::size_t>(std::max(data_blocks, 0)), false);
  std::vector<std::int32_t> deleted_slots;
  for (std::int32_t slot = 0; slot < slot_count(raw); ++slot) {
    const auto entry = slot_bytes(raw, slot);
    if (entry[DIR_ENTRY_USER] == DIR_DELETED_USER) {
      (never_used(entry) ? room.entries : deleted_slots).push_back(slot);
      continue;
    }
    // Live entries count with all eight slots, unlike deleted ones in mark_named_blocks, so a
    // block beyond the record count is still kept from new files.
    for (std::int32_t number = 0; number < DIR_ENTRY_BLOCK_SLOTS; ++number) {
      const std::int32_t block = read_le16(entry, static_cast<std::size_t>(DIR_ENTRY_BLOCKS + 2 * number));
      if (block != 0 && block < data_blocks) used[static_cast<std::size_t>(block)] = true;
    }
  }
  // Appended only after the scan, so that a blank slot 9 still comes before a deleted file's slot
  // 2.
  room.entries.insert(room.entries.end(), deleted_slots.begin(), deleted_slots.end());
  const std::vector<bool> named = blocks_deleted_entries_name(raw, data_blocks);
  std::vector<std::int32_t> named_free;
  for (std::int32_t block = DIRECTORY_BLOCK + 1; block < data_blocks; ++block) {
    if (used[static_cast<std::size_t>(block)]) continue;
    (named[static_cast<std::size_t>(block)] ? named_free : room.blocks).push_back(block);
  }
  room.blocks.insert(room.blocks.end(), named_free.begin(), named_free.end());
  return room;
}

// Works in three steps: mark the entries hit, widen each hit to its whole file by walking the
// chain, then pick up hit entries that belong to no chain.
std::vector<RecordName> deleted_files_written_over(std::span<const std::uint8_t> raw,
                                                   std::span<const std::int32_t> taken_entries,
                                                   std::span<const std::int32_t> taken_blocks,
                                                   std::int32_t data_blocks) {
  const DeletedEntries deleted = deleted_entries(raw);
  const Directory* dir = deleted.dir.get();
  if (dir == nullptr) return {};
  std::vector<bool> block_taken(static_cast<std::size_t>(std::max(data_blocks, 0)), false);
  for (const std::int32_t block : taken_blocks) {
    if (block >= 0 && block < data_blocks) block_taken[static_cast<std::size_t>(block)] = true;
  }
  // Per entry of the deleted directory: whether the writer takes it or a
  // block it names.
  std::vector<bool> hit(static_cast<std::size_t>(dir->entry_count), false);
  for (EntryIndex index{0}; index < EntryIndex{dir->entry_count}; ++index) {
    const auto at = static_cast<std::size_t>(index);
    const DirEntry& entry = *dir_entry(dir, index);
    for (std::int32_t slot = 0; slot < entry.used_blocks(); ++slot) {
      const std::int32_t block = entry.block(slot);
      if (block >= 0 && block < data_blocks && block_taken[static_cast<std::size_t>(block)]) hit[at] = true;
    }
    // taken_entries holds raw slots, not entry indexes, hence the translation. If the deleted
    // files sit in slots 3 and 7, entry 1 is compared as slot 7.
    if (std::find(taken_entries.begin(), taken_entries.end(), deleted.slots[at]) != taken_entries.end()) hit[at] = true;
  }
  // Each file hit, or each name of extents that chain to no extent 0, at
  // the index of its first entry.
  std::vector<bool> in_file(hit.size(), false);
  std::vector<std::pair<EntryIndex, RecordName>> over;
  for (FileNumber file{0}; file < FileNumber{dir_file_count(dir)}; ++file) {
    const EntryIndex first = dir_nth_file(dir, file);
    bool file_hit = false;
    // The walk goes on after a hit, because every link must be marked in in_file or the next loop
    // would take it for an extent without a file.
    for (EntryIndex link = first; link != EntryIndex::None; link = dir_next_extent(dir, link)) {
      in_file[static_cast<std::size_t>(link)] = true;
      file_hit = file_hit || hit[static_cast<std::size_t>(link)];
    }
    if (file_hit) over.emplace_back(first, entry_record_name(*dir_entry(dir, first)));
  }
  for (EntryIndex index{0}; index < EntryIndex{dir->entry_count}; ++index) {
    const auto at = static_cast<std::size_t>(index);
    if (in_file[at] || !hit[at]) continue;
    const RecordName name = entry_record_name(*dir_entry(dir, index));
    const auto same = [&name](const auto& named) { return named.second == name; };
    // A name already listed, by a file or by an earlier stray extent, is not added again.
    if (std::none_of(over.begin(), over.end(), same)) over.emplace_back(index, name);
  }
  // The stray extents were added after the files, so sorting by entry index restores directory
  // order.
  std::sort(over.begin(), over.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RecordName> names;
  for (const auto& [index, name] : over) names.push_back(name);
  return names;
}

// Rounds up: 0 bytes give 0 records, 128 give 1 and 129 give 2.
std::int32_t file_records(std::int64_t length) {
  return static_cast<std::int32_t>((length + RECORD_BYTES - 1) / RECORD_BYTES);
}

std::int64_t file_blocks_needed(std::int64_t length) { return (length + BLOCK_BYTES - 1) / BLOCK_BYTES; }

// 16384 bytes are 128 records and fit one entry; 16385 need two. The maximum lifts an empty file's
// 0 to 1, as its name still needs an entry.
std::int64_t file_entries_needed(std::int64_t length) {
  return std::max<std::int64_t>(1, (file_records(length) + MAX_EXTENT_RECORDS - 1) / MAX_EXTENT_RECORDS);
}

void directory_raw_entries(DiscImage* image, std::span<std::uint8_t> raw) {
  const SinkSilence silence;
  // A shorter span gets a partial last sector; in a longer one the bytes past the directory stay
  // as they were.
  const std::size_t bytes = std::min<std::size_t>(raw.size(), std::size_t{DIRECTORY_ENTRIES} * DIR_ENTRY_BYTES);
  for (std::size_t at = 0; at < bytes; at += SECTOR_BYTES) {
    const std::uint8_t* sector = image_find_sector(image, RESERVED_TRACKS, static_cast<std::int32_t>(at / SECTOR_BYTES));
    std::copy_n(sector, std::min<std::size_t>(SECTOR_BYTES, bytes - at), raw.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

bool name_taken(std::span<const std::uint8_t> raw, NameKeyView key) {
  for (std::int32_t slot = 0; slot < slot_count(raw); ++slot) {
    const auto entry = slot_bytes(raw, slot);
    // The extent number is not looked at, so a later extent without its extent 0 also holds the
    // name.
    if (entry[DIR_ENTRY_USER] == 0 && name_equal(entry.first<NAME_KEY_BYTES>(), key)) return true;
  }
  return false;
}

// Stops at the first file that does not fit, without trying later, smaller ones. Lengths 0 and
// 20000 take 0 blocks and 1 entry, then 10 blocks and 2 entries (157 records), leaving next_block
// at 10 and next_entry at 3.
RoomPlacement place_files(std::span<const std::uint8_t> raw, std::int32_t data_blocks,
                          std::span<const std::int64_t> lengths) {
  const DirectoryRoom room = directory_room(raw, data_blocks);
  const std::int64_t data_area_bytes = std::int64_t{data_blocks} * BLOCK_BYTES;
  RoomPlacement placement;
  std::size_t next_block = 0;
  std::size_t next_entry = 0;
  for (const std::int64_t length : lengths) {
    const auto block_count = static_cast<std::size_t>(file_blocks_needed(length));
    const auto entry_count = static_cast<std::size_t>(file_entries_needed(length));
    // Tested before the blocks, so a file short of both is reported as short of entries.
    if (next_entry + entry_count > room.entries.size()) {
      placement.shortage = RoomShortage::Entries;
      return placement;
    }
    if (length > data_area_bytes || next_block + block_count > room.blocks.size()) {
      placement.shortage = RoomShortage::Blocks;
      return placement;
    }
    const auto blocks = std::span(room.blocks).subspan(next_block, block_count);
    const auto entries = std::span(room.entries).subspan(next_entry, entry_count);
    placement.places.push_back({{blocks.begin(), blocks.end()}, {entries.begin(), entries.end()}});
    next_block += block_count;
    next_entry += entry_count;
  }
  // The two positions are now the totals dealt out, so these prefixes are exactly what the files
  // took.
  placement.overwritten = deleted_files_written_over(raw, std::span(room.entries).first(next_entry),
                                                     std::span(room.blocks).first(next_block), data_blocks);
  return placement;
}

}  // namespace korlix
