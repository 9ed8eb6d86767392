// DIR and DELDIR: list the files, or the deleted files, of a disc image.
#include <cstdint>

#include "base/arg_vector.h"
#include "base/record_sink.h"
#include "base/records.h"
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

}  // namespace

void describe_file(const Directory* dir, EntryIndex index, DirFile& file) {
  const DirEntry& first = *dir_entry(dir, index);
  file.name = entry_record_name(first);
  file.user = first.user();
  file.read_only = name_read_only(first.key());
  file.system = name_system(first.key());
  file.extents = 0;
  file.records = 0;
  file.blocks.clear();
  for (EntryIndex link = index; link != EntryIndex::None; link = dir_next_extent(dir, link)) {
    const DirEntry& extent = *dir_entry(dir, link);
    ++file.extents;
    file.records += extent.records();
    const std::int32_t used = extent.used_blocks();
    for (std::int32_t slot = 0; slot < used; ++slot) file.blocks.push_back(extent.block(slot));
  }
  file.bytes = file.records * RECORD_BYTES;
}

void list_matching_files(const Directory* dir, NameKeyView pattern) {
  DirFile file;
  std::int32_t count = 0;
  // Every file, in the order a search finds them, without asking each name.
  if (name_matches_every(pattern)) {
    for (FileNumber n{0}; n < FileNumber{dir_file_count(dir)}; ++n, ++count) {
      describe_file(dir, dir_nth_file(dir, n), file);
      sink_put(file);
    }
    sink_put(DirSummary{count});
    return;
  }
  EntryIndex index = EntryIndex::None;
  for (SearchStart next = dir_find_next(dir, SearchStart::FirstFile, pattern, &index, nullptr);
       next != SearchStart::Done; next = dir_find_next(dir, next, pattern, &index, nullptr)) {
    describe_file(dir, index, file);
    sink_put(file);
    ++count;
  }
  sink_put(DirSummary{count});
}

namespace {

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
