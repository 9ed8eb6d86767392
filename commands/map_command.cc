// MAP: the block allocation map of a disc image.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/arg_vector.h"
#include "base/console.h"
#include "base/number_text.h"
#include "commands/commands.h"
#include "commands/handler_common.h"
#include "dosdir/directory.h"

namespace korlix {
namespace {

constexpr CommandText MAP_TEXT = {
    "<image>\n",
    "Displays a list of files from an Einstein disc image.\n"
    "\n"
    "   <image>        Einstein disc image file\n"
    "\n"
    "TBD.\n"
    "\n"
    "Example:\n"
    "  KORLIX MAP backup.dsk\n",
};

constexpr std::size_t BLOCKS_PER_ROW = 16;

// One cell of the map: the owner's file number in hex, "**" for block 0
// (which opens the data area, where a one-sided disc keeps its directory,
// and is marked apart from the free blocks) or "--".
void append_block_cell(std::string& row, std::size_t block, FileNumber owner) {
  if (owner >= 0) {
    append_hex(row, static_cast<std::uint32_t>(owner), 2);
    row += ' ';
  } else if (block == 0) {
    row += "** ";
  } else {
    row += "-- ";
  }
}

void print_block_map(ArgVector* args) {
  const char* image_name = image_word(args);
  if (image_name == nullptr) return;  // already reported
  DirectoryPtr dir;
  if (!dir_load(image_name, &dir, nullptr, false)) return;  // already reported

  // The directory tells the owner of every block of the data area; the map
  // is that table, sixteen blocks to a row. Each row is built whole and
  // written at once: a map has hundreds of cells.
  if (!dir_build_owner_map(dir.get(), dir->data_blocks)) return;  // already reported
  const std::vector<FileNumber>& owners = dir_owner_map(*dir);
  console_write("\n        00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f");
  std::string row;
  for (std::size_t block = 0; block < owners.size(); ++block) {
    if (block % BLOCKS_PER_ROW == 0) {
      console_write(row);
      row = "\n + ";
      append_hex(row, static_cast<std::uint32_t>(block), 2);
      row += " : ";
    }
    append_block_cell(row, block, owners[block]);
  }
  row += '\n';
  console_write(row);
}

}  // namespace

void cmd_map(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(MAP_TEXT, mode)) print_block_map(args);
}

}  // namespace korlix
