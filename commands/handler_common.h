// What the command handlers share: their answer to the two help modes, the
// first steps of a run (the image word, the file pattern, the image and its
// directory), the files a pattern matches and DIR's listing of them, and the
// image a report states.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/arg_vector.h"
#include "commands/commands.h"
#include "dosdir/directory.h"
#include "dosdir/name_key.h"
#include "image/disc_image.h"

namespace korlix {

// What a handler says about itself: its parameter line (mode Syntax, one
// line ending in "\n") and its long help (mode Help).
struct CommandText {
  std::string_view parameters;
  std::string_view help;
};

// In the modes Syntax and Help prints the matching text and returns true.
// In mode Run prints nothing and returns false: the handler does its work.
bool answer_help_mode(const CommandText& text, CommandMode mode);

// The image path, word 1 of the run; null after "No disc image name
// supplied" when there is none.
const char* image_word(const ArgVector* args);

// The pattern of a file specification as the user typed it (null: every
// name). Its drive byte is '?', so neither a drive prefix the user typed
// nor the user bytes of the entries restrict a search.
NameKey search_pattern(const char* typed);

// Opens the image at path whole and loads its directory (live entries, or
// in deleted mode the deleted ones); hands out each of the two that is
// asked for (either may be null) and releases the other. False after a
// report.
bool open_image_directory(const char* path, DirectoryPtr* out_dir, DiscImagePtr* out_image,
                          bool deleted_mode);
// The same for both directories of the image, from one reading of its
// directory sectors (dir_load_both). False after a report.
bool open_image_both_directories(const char* path, DirectoryPtr* out_live, DirectoryPtr* out_deleted,
                                 DiscImagePtr* out_image);

// Calls visit(file, index) for each file whose name matches pattern, with
// its file number and its extent 0 entry, in directory order (the order a
// search finds them).
template <class Visit>
void for_each_matching_file(const Directory* dir, NameKeyView pattern, Visit visit) {
  // A pattern that matches every name needs no name asked.
  const bool every = name_matches_every(pattern);
  for (FileNumber file{0}; file < FileNumber{dir_file_count(dir)}; ++file) {
    const EntryIndex index = dir_nth_file(dir, file);
    if (every || name_match(pattern, dir_entry(dir, index)->key())) visit(file, index);
  }
}

// The facts DIR and DELDIR list of the file whose extent 0 entry is at
// `index`, into `file` (whose block list keeps its room from one file to
// the next).
void describe_file(const Directory* dir, EntryIndex index, DirFile& file);

// DIR's and DELDIR's listing of an opened directory: hands the sink every
// file matching pattern, in directory order (DirFile), then how many there
// were (DirSummary).
void list_matching_files(const Directory* dir, NameKeyView pattern);

// Hands the run's sink the image's layout and geometry as a report states
// them (ImageAnnounced).
void announce_image(const DiscImage& image);

}  // namespace korlix
