// DIR and DELDIR: list the files, or the deleted files, of a disc image.
#include <cstdint>

#include "base/arg_vector.h"
#include "base/console.h"
#include "base/report.h"
#include "commands/commands.h"
#include "dosdir/directory.h"
#include "dosdir/name_key.h"

namespace korlix {
namespace {

void print_list_help() {
  console_write(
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
      "  KORLIX DIR backup.dsk *.com\n");
}

// The words after the command: the image, then an optional file specification.
constexpr std::int32_t IMAGE_WORD = 1;
constexpr std::int32_t FILESPEC_WORD = 2;
// Listing fields printed on one line.
constexpr std::int32_t FIELDS_PER_LINE = 2;

void print_file_count(std::int32_t count) {
  if (count == 0) {
    console_write("   No files found.\n");
  } else if (count == 1) {
    console_write("   1 file found.\n");
  } else {
    console_printf("   %d files found.\n", count);
  }
}

// Prints the listing field of every file matching pattern, two to a line,
// in directory order; returns how many were printed.
std::int32_t print_matching_files(const Directory* dir, NameKeyView pattern) {
  std::int32_t count = 0;
  EntryIndex index = -1;
  for (FileNumber next = dir_find_next(dir, 0, pattern, &index, nullptr); next >= 0;
       next = dir_find_next(dir, next, pattern, &index, nullptr)) {
    dir_print_file(dir, index);
    ++count;
    if (count % FIELDS_PER_LINE == 0) console_write("\n");
  }
  if (count % FIELDS_PER_LINE != 0) console_write("\n");
  return count;
}

// The body of DIR (deleted_mode false) and DELDIR (true).
void list_files(ArgVector* args, bool deleted_mode) {
  const char* image_name = arg_get(args, IMAGE_WORD);
  if (image_name == nullptr) {
    report_error("No disc image name supplied", nullptr, ErrorClass::Syntax);
    return;
  }
  // No specification gives a pattern that matches every name.
  NameKey pattern;
  name_parse(arg_get(args, FILESPEC_WORD), pattern);
  // A drive prefix in the file pattern and the entries' user bytes must
  // not restrict the listing: the drive/user position matches anything.
  pattern[NAME_KEY_DRIVE] = '?';

  DirectoryPtr dir;
  if (!dir_load(image_name, &dir, nullptr, deleted_mode)) return;  // already reported
  print_file_count(print_matching_files(dir.get(), pattern));
}

void list_command(ArgVector* args, CommandMode mode, bool deleted_mode) {
  switch (mode) {
    case CommandMode::Run: list_files(args, deleted_mode); break;
    case CommandMode::Syntax: console_write("<image> [<filespec>]\n"); break;
    case CommandMode::Help: print_list_help(); break;
  }
}

}  // namespace

void cmd_dir(ArgVector* args, CommandMode mode) { list_command(args, mode, false); }
void cmd_deldir(ArgVector* args, CommandMode mode) { list_command(args, mode, true); }

}  // namespace korlix
