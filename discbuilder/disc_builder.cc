#include "discbuilder/disc_builder.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "discbuilder/host_files.h"
#include "image/disc_image.h"

namespace korlix::discbuilder {
namespace {

// Allocation geometry of the Einstein DOS. The data area starts after the
// two system tracks and counts linear tracks of ten sectors, whatever the
// number of sides, so block 0 is on linear track 2 on every disc.
constexpr std::int32_t SYSTEM_TRACKS = 2;
constexpr std::int32_t BLOCK_SIZE = 2048;
constexpr std::int32_t SECTORS_IN_BLOCK = BLOCK_SIZE / SECTOR_BYTES;
constexpr std::int32_t RECORD_SIZE = 128;
constexpr std::int32_t EXTENT_RECORDS = 128;  // one 32-byte entry maps 16 KiB
constexpr std::int32_t ENTRY_BLOCK_SLOTS = 8;
constexpr std::int32_t RECORDS_IN_BLOCK = BLOCK_SIZE / RECORD_SIZE;

// The directory: 64 entries of 32 bytes in logical sectors 0 to 3 of
// cylinder 2, which is side 0 of that cylinder on either kind of disc.
constexpr std::int32_t DIRECTORY_CYLINDER = 2;
constexpr std::int32_t DIRECTORY_SLOTS = 64;
constexpr std::int32_t ENTRY_SIZE = 32;
constexpr std::int32_t ENTRIES_PER_SECTOR = SECTOR_BYTES / ENTRY_SIZE;
constexpr std::int32_t DIRECTORY_SECTORS = DIRECTORY_SLOTS / ENTRIES_PER_SECTOR;

// Fields of a directory entry.
constexpr std::size_t ENTRY_USER = 0;
constexpr std::size_t ENTRY_NAME = 1;       // 8 bytes, space padded
constexpr std::size_t ENTRY_EXTENSION = 9;  // 3 bytes; bit 7 of the first: read-only
constexpr std::size_t ENTRY_EX = 12;
constexpr std::size_t ENTRY_S1 = 13;
constexpr std::size_t ENTRY_S2 = 14;
constexpr std::size_t ENTRY_RC = 15;
constexpr std::size_t ENTRY_BLOCKS = 16;  // eight little-endian 16-bit numbers
constexpr std::uint8_t DELETED_USER = 0xE5;
constexpr std::uint8_t READ_ONLY_BIT = 0x80;

std::int32_t ceil_div(std::int32_t value, std::int32_t unit) { return (value + unit - 1) / unit; }

void put_le16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_padded(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width, const std::string& text,
                const char* what) {
  if (text.size() > width) throw std::invalid_argument(std::string(what) + " longer than its field: " + text);
  for (std::size_t i = 0; i < width; ++i) {
    bytes[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : static_cast<std::uint8_t>(' ');
  }
}

}  // namespace

std::array<std::uint8_t, 32> make_dir_entry(const DiscFile& file, std::int32_t extent, std::int32_t rc,
                                            std::span<const std::int32_t> blocks) {
  if (blocks.size() > ENTRY_BLOCK_SLOTS) throw std::invalid_argument("an entry holds at most 8 block numbers");
  std::array<std::uint8_t, 32> entry{};
  entry[ENTRY_USER] = file.deleted ? DELETED_USER : file.user;
  put_padded(entry, ENTRY_NAME, 8, file.name, "name");
  put_padded(entry, ENTRY_EXTENSION, 3, file.extension, "extension");
  if (file.read_only) entry[ENTRY_EXTENSION] |= READ_ONLY_BIT;
  entry[ENTRY_EX] = static_cast<std::uint8_t>(extent);
  entry[ENTRY_S1] = 0;
  entry[ENTRY_S2] = 0;
  entry[ENTRY_RC] = static_cast<std::uint8_t>(rc);
  for (std::size_t slot = 0; slot < blocks.size(); ++slot) {
    put_le16(entry, ENTRY_BLOCKS + 2 * slot, static_cast<std::uint16_t>(blocks[slot]));
  }
  return entry;
}

DiscFile disc_file(const std::string& name, const std::string& extension, std::vector<std::uint8_t> contents,
                   std::vector<std::int32_t> blocks) {
  DiscFile file;
  file.name = name;
  file.extension = extension;
  file.contents = std::move(contents);
  file.blocks = std::move(blocks);
  return file;
}

std::vector<std::uint8_t> numbered_bytes(std::size_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t run = i / 251;
    bytes[i] = static_cast<std::uint8_t>((i * 7 + run * run + seed) % 251);
  }
  return bytes;
}

DiscBuilder::DiscBuilder(std::int32_t tracks, std::int32_t sides) : tracks_(tracks), sides_(sides) {
  if (tracks < 3 || tracks > 102) throw std::invalid_argument("tracks per side must be 3 to 102");
  if (sides != 1 && sides != 2) throw std::invalid_argument("sides must be 1 or 2");
  sectors_.assign(static_cast<std::size_t>(linear_tracks()) * TRACK_DATA_BYTES, BLANK_BYTE);
  // Only whole blocks inside the disc can be allocated.
  const std::int32_t data_sectors = (linear_tracks() - SYSTEM_TRACKS) * SECTORS_PER_TRACK;
  used_blocks_.assign(static_cast<std::size_t>(data_sectors / SECTORS_IN_BLOCK), false);
  for (std::int32_t block : directory_blocks()) used_blocks_[static_cast<std::size_t>(block)] = true;
  // Block 0 is never handed out: on a one-sided disc it holds the directory,
  // and a 0 in an entry's block slot means "no block" to the DOS.
  used_blocks_[0] = true;
}

std::int32_t DiscBuilder::block_count() const { return static_cast<std::int32_t>(used_blocks_.size()); }

std::int32_t DiscBuilder::free_block_count() const {
  return static_cast<std::int32_t>(std::count(used_blocks_.begin(), used_blocks_.end(), false));
}

std::int32_t DiscBuilder::directory_track() const { return DIRECTORY_CYLINDER * sides_; }

std::vector<std::int32_t> DiscBuilder::directory_blocks() const {
  const std::int32_t first = (directory_track() - SYSTEM_TRACKS) * SECTORS_PER_TRACK;
  const std::int32_t last = first + DIRECTORY_SECTORS - 1;
  std::vector<std::int32_t> blocks;
  for (std::int32_t block = first / SECTORS_IN_BLOCK; block <= last / SECTORS_IN_BLOCK; ++block) {
    blocks.push_back(block);
  }
  return blocks;
}

std::size_t DiscBuilder::sector_offset(std::int32_t linear_track, std::int32_t sector_id) const {
  if (linear_track < 0 || linear_track >= linear_tracks() || sector_id < 0 || sector_id >= SECTORS_PER_TRACK) {
    throw std::out_of_range("no such sector on this disc");
  }
  return (static_cast<std::size_t>(linear_track) * SECTORS_PER_TRACK + static_cast<std::size_t>(sector_id)) *
         SECTOR_BYTES;
}

std::span<std::uint8_t, 512> DiscBuilder::sector(std::int32_t linear_track, std::int32_t sector_id) {
  return std::span<std::uint8_t, 512>(sectors_.data() + sector_offset(linear_track, sector_id), SECTOR_BYTES);
}

std::span<const std::uint8_t, 512> DiscBuilder::sector(std::int32_t linear_track, std::int32_t sector_id) const {
  return std::span<const std::uint8_t, 512>(sectors_.data() + sector_offset(linear_track, sector_id),
                                            SECTOR_BYTES);
}

void DiscBuilder::write_block(std::int32_t block, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > BLOCK_SIZE) throw std::invalid_argument("a block holds 2048 bytes");
  if (block < 0) return;
  for (std::size_t offset = 0; offset < bytes.size(); offset += SECTOR_BYTES) {
    // The same mapping as the directory module's block_sector, kept separate
    // so that a fault there cannot hide itself in the tests' images.
    const std::int32_t linear_sector = block * SECTORS_IN_BLOCK + static_cast<std::int32_t>(offset) / SECTOR_BYTES;
    const std::int32_t track = linear_sector / SECTORS_PER_TRACK + SYSTEM_TRACKS;
    // Parts of a block beyond the disc have nowhere to go; a test that gives
    // such block numbers wants an entry that points off the disc.
    if (track >= linear_tracks()) return;
    const auto piece = bytes.subspan(offset, std::min<std::size_t>(SECTOR_BYTES, bytes.size() - offset));
    std::copy(piece.begin(), piece.end(), sector(track, linear_sector % SECTORS_PER_TRACK).begin());
  }
}

void DiscBuilder::set_entry(std::int32_t slot, std::span<const std::uint8_t, 32> entry) {
  if (slot < 0 || slot >= DIRECTORY_SLOTS) throw std::out_of_range("directory slots are 0 to 63");
  auto bytes = sector(directory_track(), slot / ENTRIES_PER_SECTOR).subspan((slot % ENTRIES_PER_SECTOR) * ENTRY_SIZE);
  std::copy(entry.begin(), entry.end(), bytes.begin());
  // add_file never overwrites an entry put there by hand.
  next_slot_ = std::max(next_slot_, slot + 1);
}

std::array<std::uint8_t, 32> DiscBuilder::entry(std::int32_t slot) const {
  if (slot < 0 || slot >= DIRECTORY_SLOTS) throw std::out_of_range("directory slots are 0 to 63");
  const auto bytes =
      sector(directory_track(), slot / ENTRIES_PER_SECTOR).subspan((slot % ENTRIES_PER_SECTOR) * ENTRY_SIZE, 32);
  std::array<std::uint8_t, 32> copy{};
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  return copy;
}

std::int32_t DiscBuilder::allocate_block() {
  const auto free_block = std::find(used_blocks_.begin(), used_blocks_.end(), false);
  if (free_block == used_blocks_.end()) throw std::runtime_error("disc full: no free allocation block");
  *free_block = true;
  return static_cast<std::int32_t>(free_block - used_blocks_.begin());
}

std::int32_t DiscBuilder::planned_blocks(const DiscFile& file, std::int32_t records) const {
  if (!file.blocks.empty()) return static_cast<std::int32_t>(file.blocks.size());
  // Enough for the contents and for what the record count claims, so that a
  // record count override still names blocks of its own.
  return std::max(ceil_div(static_cast<std::int32_t>(file.contents.size()), BLOCK_SIZE),
                  ceil_div(records, RECORDS_IN_BLOCK));
}

std::vector<std::int32_t> DiscBuilder::file_blocks(const DiscFile& file, std::int32_t count) {
  std::vector<std::int32_t> blocks;
  if (file.blocks.empty()) {
    if (count > free_block_count()) throw std::runtime_error("disc full: " + file.name + " does not fit");
    for (std::int32_t i = 0; i < count; ++i) blocks.push_back(allocate_block());
    return blocks;
  }
  for (std::int32_t block : file.blocks) {
    // An entry keeps 16 bits; the data goes where the DOS would look for it.
    const std::int32_t stored = block & 0xFFFF;
    if (stored < block_count()) used_blocks_[static_cast<std::size_t>(stored)] = true;
    blocks.push_back(stored);
  }
  return blocks;
}

std::vector<std::int32_t> DiscBuilder::add_file(const DiscFile& file) {
  make_dir_entry(file, 0, 0, {});  // throws for a name that does not fit, before anything changes
  const std::int32_t content_bytes = static_cast<std::int32_t>(file.contents.size());
  const std::int32_t records = file.records >= 0 ? file.records : ceil_div(content_bytes, RECORD_SIZE);
  const std::int32_t block_total = planned_blocks(file, records);
  if (ceil_div(content_bytes, BLOCK_SIZE) > block_total) {
    throw std::invalid_argument("contents of " + file.name + " need more blocks than given");
  }
  const std::int32_t extents =
      std::max({1, ceil_div(records, EXTENT_RECORDS), ceil_div(block_total, ENTRY_BLOCK_SLOTS)});
  if (next_slot_ + extents > DIRECTORY_SLOTS) throw std::runtime_error("directory full: " + file.name);

  const std::vector<std::int32_t> blocks = file_blocks(file, block_total);
  write_contents(file.contents, blocks);
  const std::span<const std::int32_t> all_blocks(blocks);
  for (std::int32_t extent = 0; extent < extents; ++extent) {
    const std::int32_t rc = std::clamp(records - extent * EXTENT_RECORDS, 0, EXTENT_RECORDS);
    const std::size_t first = std::min(all_blocks.size(), static_cast<std::size_t>(extent) * ENTRY_BLOCK_SLOTS);
    const std::size_t count = std::min<std::size_t>(ENTRY_BLOCK_SLOTS, all_blocks.size() - first);
    set_entry(next_slot_, make_dir_entry(file, extent, rc, all_blocks.subspan(first, count)));
  }
  return blocks;
}

void DiscBuilder::write_contents(const std::vector<std::uint8_t>& contents, const std::vector<std::int32_t>& blocks) {
  // The last record is padded with 0xE5, as a never-written disc reads.
  std::vector<std::uint8_t> padded = contents;
  padded.resize(static_cast<std::size_t>(ceil_div(static_cast<std::int32_t>(contents.size()), RECORD_SIZE)) *
                    RECORD_SIZE,
                BLANK_BYTE);
  for (std::size_t i = 0; i * BLOCK_SIZE < padded.size(); ++i) {
    const std::size_t start = i * BLOCK_SIZE;
    write_block(blocks[i], std::span(padded).subspan(start, std::min<std::size_t>(BLOCK_SIZE, padded.size() - start)));
  }
}

std::filesystem::path DiscBuilder::write(const std::filesystem::path& path, ImageFormat format) const {
  // The writer never replaces a file; the builder's callers write a disc
  // over an earlier one of the same name.
  std::filesystem::remove(path);
  DiscImagePtr image(image_create(path.string().c_str(), format, tracks_, SECTORS_PER_TRACK * sides_));
  if (!image) throw std::runtime_error("the image writer could not create " + path.string());
  for (std::int32_t cylinder = 0; cylinder < tracks_; ++cylinder) {
    for (std::int32_t side = 0; side < sides_; ++side) {
      const auto first = sectors_.begin() + static_cast<std::ptrdiff_t>(cylinder * sides_ + side) * TRACK_DATA_BYTES;
      std::copy(first, first + TRACK_DATA_BYTES, image->side[static_cast<std::size_t>(side)].track_data.begin());
    }
    image_write_cylinder(image.get());
  }
  if (!image_finish(image.get()) || !image_publish(image.get())) {
    throw std::runtime_error("the image writer could not write " + path.string());
  }
  return path;
}

std::vector<std::uint8_t> DiscBuilder::build(ImageFormat format) const {
  const ScratchDir scratch;
  return read_bytes(write(scratch / "disc.img", format));
}

}  // namespace korlix::discbuilder
