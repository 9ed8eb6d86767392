// NEW: a new, formatted, empty Einstein disc, bootable when a system disc
// gives it its system tracks.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/report.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "image/file_sectors.h"
#include "commands/handler_common.h"
#include "image/image_copy.h"
#include "dosdir/new_image.h"

namespace korlix {
namespace {

constexpr CommandText NEW_TEXT = {
    "<new image> [<system image>]\n",
    "Makes a new, formatted, empty 40 track, single sided Einstein disc image.\n"
    "\n"
    "   <new image>    Einstein disc image file to be made\n"
    "   <system image> Optional Einstein disc to take the system tracks from\n"
    "\n"
    "Every sector of the new disc holds 0xE5, so its directory is empty. With a\n"
    "system image (itself 40 track, single sided) the new disc's first two tracks,\n"
    "from which the machine boots, are copied sector for sector from it. The new\n"
    "image is a RAW dump when its name ends in .IMG or .RAW, an extended .DSK\n"
    "image when it ends in .DSK, and otherwise an extended .DSK image, or a RAW\n"
    "dump with -raw (which a .DSK name refuses). An existing file is never written\n"
    "over.\n"
    "\n"
    "Examples:\n"
    "  KORLIX NEW blank.dsk\n"
    "  KORLIX NEW boot.img system.dsk\n",
};

constexpr std::int32_t SYSTEM_WORD = 2;

// Copies the system tracks of the system image into the new disc. False
// after each sector's piece line and "Cannot take the system tracks of
// '%s'" when one is missing or was recorded with a read error.
bool take_system_tracks(DiscImage* system, const char* path, ImageCopy& disc) {
  bool sound = true;
  for (std::int32_t track = 0; track < RESERVED_TRACKS; ++track) {
    for (std::int32_t sector = 0; sector < SECTORS_PER_TRACK; ++sector) {
      const FilePiece piece = file_piece(system, {track, sector});
      report_file_piece(piece, {track, sector});
      if (piece.status != PieceStatus::Sound) sound = false;
      std::copy_n(piece.bytes, SECTOR_BYTES, copy_sector_for_writing(disc, {track, sector}).begin());
    }
  }
  if (!sound) report_error("Cannot take the system tracks of '%s'", path, ErrorClass::File);
  return sound;
}

// A new disc holds no file, whatever its system tracks hold.
bool holds_no_file(const Directory* dir, DiscImage* /*image*/) { return dir_file_count(dir) == 0; }

void make_new_disc(ArgVector* args) {
  const char* new_path = image_word(args);
  ImageFormat layout = ImageFormat::Dsk;
  if (new_path == nullptr || !new_image_name(new_path, &layout)) return;
  ImageCopy disc = blank_disc(layout);
  if (const char* system_path = arg_get(args, SYSTEM_WORD)) {
    DiscImagePtr system(image_open(system_path, true));
    if (!system || !source_is_standard_disc(*system, system_path) || !take_system_tracks(system.get(), system_path, disc))
      return;
  }
  DiscImagePtr image = new_image_start(disc, new_path);
  if (image && new_image_complete(image.get(), std::move(disc), new_path, holds_no_file)) {
    new_image_made(disc, new_path);
  }
}

}  // namespace

void cmd_new(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(NEW_TEXT, mode)) make_new_disc(args);
}

}  // namespace korlix
