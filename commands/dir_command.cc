// DIR and DELDIR: list the files, or the deleted files, of a disc image.
#include <cstdint>

#include "base/arg_vector.h"
#include "commands/commands.h"
#include "commands/handler_common.h"
#include "dosdir/directory.h"
#include "dosdir/name_key.h"

namespace korlix {
namespace {

constexpr CommandText LIST_TEXT = {
    "<image> [<filespec>]\n",
    "Displays a list of files from an Einstein disc image.\n"
    "\n"
    "   <image>        Einstein disc image file\n"
    "   <filespec>     Optional Einstein file specification\n"
    "\n"
    "TBD.\n"
    "\n"
    "Examples:\n"
    "  KORLIX DIR backup.dsk\n"
    "  KORLIX DIR backup.dsk vestralo.com\n"
    "  KORLIX DIR backup.dsk *.com\n",
};

// The word after the image: an optional file specification.
constexpr std::int32_t FILESPEC_WORD = 2;

// The body of DIR (deleted_mode false) and DELDIR (true).
void list_files(ArgVector* args, bool deleted_mode) {
  const char* image_name = image_word(args);
  if (image_name == nullptr) return;  // already reported
  // No specification gives a pattern that matches every name.
  const NameKey pattern = search_pattern(arg_get(args, FILESPEC_WORD));

  DirectoryPtr dir;
  if (!open_image_directory(image_name, &dir, nullptr, deleted_mode)) return;  // already reported
  list_matching_files(dir.get(), pattern);
}

}  // namespace

void cmd_dir(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(LIST_TEXT, mode)) list_files(args, false);
}
void cmd_deldir(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(LIST_TEXT, mode)) list_files(args, true);
}

}  // namespace korlix
