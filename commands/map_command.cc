// MAP: the block allocation map of a disc image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/arg_vector.h"
#include "base/console.h"
#include "base/report.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "dosdir/directory.h"
#include "image/disc_image.h"

namespace korlix {
namespace {

void print_map_help() {
  console_write(
      "Displays a list of files from an Einstein disc image.\n"
      "\n"
      "   <image>        Einstein disc image file\n"
      "\n"
      "TBD.\n"
      "\n"
      "Example:\n"
      "  KORLIX MAP backup.dsk\n");
}

constexpr std::int32_t IMAGE_WORD = 1;
constexpr std::int32_t BLOCKS_PER_ROW = 16;
constexpr FileNumber NO_OWNER = -1;

// Blocks of the data area: every track after the system tracks, on every
// side, cut to whole blocks. The header fields are signed bytes, so a
// damaged header can make this 0 or negative: then no block is printed.
std::int32_t data_area_blocks(const DiscImage& image) {
  const std::int32_t bytes =
      image_sides(image) * (image_tracks(image) - RESERVED_TRACKS) * SECTORS_PER_TRACK * SECTOR_BYTES;
  return bytes / BLOCK_BYTES;
}

// Owners of the blocks from OWNER_MAP_BLOCKS up to block_total - 1, which
// the directory's owner map does not cover. Same rule as the map: a file
// owns the blocks its list holds for the bytes below its total_bytes, and
// a later file wins a shared block. Element 0 is block OWNER_MAP_BLOCKS.
std::vector<FileNumber> high_block_owners(const Directory* dir, std::int32_t block_total) {
  if (block_total <= OWNER_MAP_BLOCKS) return {};
  std::vector<FileNumber> owners(static_cast<std::size_t>(block_total - OWNER_MAP_BLOCKS), NO_OWNER);
  for (FileNumber file = 0; file < dir_file_count(dir); ++file) {
    const BlockListPtr list = dir_block_list(dir, dir_nth_file(dir, file));
    if (!list) continue;  // an empty file owns nothing
    for (std::int64_t offset = 0; offset < list->total_bytes; offset += BLOCK_BYTES) {
      const std::size_t position = static_cast<std::size_t>(offset / BLOCK_BYTES);
      if (position >= list->blocks.size()) break;
      const std::int32_t block = list->blocks[position];
      if (block >= OWNER_MAP_BLOCKS && block < block_total) {
        owners[static_cast<std::size_t>(block - OWNER_MAP_BLOCKS)] = file;
      }
    }
  }
  return owners;
}

void print_block_cell(std::int32_t block, FileNumber owner) {
  if (owner >= 0) {
    console_printf("%02x ", static_cast<unsigned>(owner));
  } else if (block == 0) {
    // Block 0 opens the data area, where a one-sided disc keeps its
    // directory; it is marked apart from the free blocks.
    console_write("** ");
  } else {
    console_write("-- ");
  }
}

void print_block_map(ArgVector* args) {
  const char* image_name = arg_get(args, IMAGE_WORD);
  if (image_name == nullptr) {
    report_error("No disc image name supplied", nullptr, ErrorClass::Syntax);
    return;
  }
  DirectoryPtr dir;
  DiscImagePtr image;
  if (!dir_load(image_name, &dir, &image, false)) return;  // already reported

  const auto& owner_map = dir_owner_map(*dir);
  const std::int32_t block_total = data_area_blocks(*image);
  const std::vector<FileNumber> high_owners = high_block_owners(dir.get(), block_total);

  console_write("\n        00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f");
  for (std::int32_t block = 0; block < block_total; ++block) {
    if (block % BLOCKS_PER_ROW == 0) console_printf("\n + %02x : ", static_cast<unsigned>(block));
    const FileNumber owner = block < OWNER_MAP_BLOCKS
                                 ? owner_map[static_cast<std::size_t>(block)]
                                 : high_owners[static_cast<std::size_t>(block - OWNER_MAP_BLOCKS)];
    print_block_cell(block, owner);
  }
  console_write("\n");
}

}  // namespace

void cmd_map(ArgVector* args, CommandMode mode) {
  switch (mode) {
    case CommandMode::Run: print_block_map(args); break;
    case CommandMode::Syntax: console_write("<image>\n"); break;
    case CommandMode::Help: print_map_help(); break;
  }
}

}  // namespace korlix
