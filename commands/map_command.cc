// MAP: the block allocation map of a disc image.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/arg_vector.h"
#include "base/record_sink.h"
#include "base/records.h"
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

void map_blocks(ArgVector* args) {
  const char* image_name = image_word(args);
  if (image_name == nullptr) return;  // already reported
  DirectoryPtr dir;
  if (!open_image_directory(image_name, &dir, nullptr, false)) return;  // already reported

  // The directory tells the owner of every block of the data area; the map
  // is that table, handed on sixteen blocks to a row.
  if (!dir_build_owner_map(dir.get(), dir->data_blocks)) return;  // already reported
  const std::vector<FileNumber>& owners = dir_owner_map(*dir);
  const auto blocks = static_cast<std::int32_t>(owners.size());
  sink_put(MapBegin{blocks});
  MapRow row;
  for (row.first_block = 0; row.first_block < blocks; row.first_block += MAP_ROW_BLOCKS) {
    row.count = std::min(MAP_ROW_BLOCKS, blocks - row.first_block);
    // The row is a record of the base layer, which holds a file number as
    // its plain number: -1 for a free block and past count.
    row.owners.fill(-1);
    for (std::int32_t place = 0; place < row.count; ++place) {
      const FileNumber owner = owners[static_cast<std::size_t>(row.first_block + place)];
      row.owners[static_cast<std::size_t>(place)] = static_cast<std::int32_t>(owner);
    }
    sink_put(row);
  }
  sink_put(MapEnd{});
}

}  // namespace

void cmd_map(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(MAP_TEXT, mode)) map_blocks(args);
}

}  // namespace korlix
