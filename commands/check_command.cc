// CHECK: which files of a disc image are damaged, and how. It reads the
// image as GET does and writes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "base/arg_vector.h"
#include "base/console.h"
#include "base/report.h"
#include "commands/commands.h"
#include "commands/disc_check.h"
#include "commands/file_problem_text.h"
#include "commands/handler_common.h"
#include "dosdir/directory.h"
#include "dosdir/name_key.h"
#include "image/disc_image.h"

namespace korlix {
namespace {

constexpr CommandText CHECK_TEXT = {
    "<image> [<filespec>]\n",
    "Tells which files of an Einstein disc image are damaged, and how.\n"
    "\n"
    "   <image>        Einstein disc image file\n"
    "   <filespec>     Optional Einstein file specification\n"
    "\n"
    "First come the directory sectors that could not be read, and extents that\n"
    "belong to no file. Then each file that matches (all files when <filespec> is\n"
    "left out) is shown with its size in bytes and OK, DAMAGED, or empty for a\n"
    "file without records. Under a damaged file each problem is named with the\n"
    "bytes of the file it affects: a sector outside the image, missing from it or\n"
    "recorded with a read error (GET warns of the same sectors), a block that\n"
    "another file also claims, a block beyond the data area or in the directory,\n"
    "a missing extent, or an entry that records more than its blocks hold.\n"
    "Deleted files are not checked. Nothing is written.\n"
    "\n"
    "The exit status is 0 when nothing is damaged, and 2 when a file or the\n"
    "directory is, or when no file matches <filespec>.\n"
    "\n"
    "Examples:\n"
    "  KORLIX CHECK backup.dsk\n"
    "  KORLIX CHECK backup.dsk *.com\n",
};

// The word after the image: an optional file specification.
constexpr std::int32_t FILESPEC_WORD = 2;

void print_directory_findings(const std::vector<DirectorySectorFinding>& findings) {
  for (const DirectorySectorFinding& finding : findings) {
    if (finding.unreadable) {
      console_printf(" + Directory sector %d (track %02d, sector %02d) could not be read\n", finding.number,
                     finding.where.track, finding.where.sector);
    } else {
      console_printf(" + Directory sector %d (track %02d, sector %02d) was recorded with a read error\n",
                     finding.number, finding.where.track, finding.where.sector);
    }
  }
}

void print_orphans(const Directory* dir, const std::vector<OrphanExtents>& orphans) {
  for (const OrphanExtents& orphan : orphans) {
    std::string extents;
    for (const std::int32_t extent : orphan.extents) {
      if (!extents.empty()) extents += ", ";
      extents += std::to_string(extent);
    }
    console_write(" + ");
    name_print(dir_entry(dir, orphan.first)->key());
    console_write("  has no extent 0: extents ");
    console_write(extents);
    console_write(" are not part of any file\n");
  }
}

// Prints the file's line and its problems; true when it is damaged.
bool check_file(const DiscCheck& check, FileNumber file, EntryIndex index) {
  const std::vector<FileProblem> problems = file_problems(check, file);
  const std::int32_t size = dir_file_bytes(check.dir, index);
  name_print(dir_entry(check.dir, index)->key());
  console_printf(" %9d bytes  ", size);
  // A file without records is no damage: GET writes it as an empty PC file.
  console_write(!problems.empty() ? "DAMAGED\n" : size == 0 ? "empty\n" : "OK\n");
  for (const FileProblem& problem : problems) print_file_problem(check, problem, "   - ");
  return !problems.empty();
}

void print_check_count(std::int32_t checked, std::int32_t damaged) {
  if (checked == 0) {
    console_write("   No files found.\n");
  } else if (checked == 1) {
    console_printf("   1 file checked, %d damaged.\n", damaged);
  } else {
    console_printf("   %d files checked, %d damaged.\n", checked, damaged);
  }
}

void check_disc(ArgVector* args) {
  const char* image_name = image_word(args);
  if (image_name == nullptr) return;  // already reported
  // No specification gives a pattern that matches every name.
  const char* filespec = arg_get(args, FILESPEC_WORD);
  const NameKey pattern = search_pattern(filespec);
  DirectoryPtr dir;
  DiscImagePtr image;
  if (!open_image_directory(image_name, &dir, &image, false)) return;  // already reported

  announce_image(*image);
  const std::vector<DirectorySectorFinding> sectors = directory_sector_findings(*image);
  print_directory_findings(sectors);
  // An extent that no file reads shows a damaged directory.
  const std::vector<OrphanExtents> orphans = orphan_extents(dir.get(), pattern);
  print_orphans(dir.get(), orphans);

  const DiscCheck check = disc_check_prepare(dir.get(), image.get());
  std::int32_t checked = 0;
  std::int32_t damaged = 0;
  EntryIndex index = -1;
  for (SearchStart next = dir_find_next(dir.get(), 0, pattern, &index, nullptr); next >= 0;
       next = dir_find_next(dir.get(), next, pattern, &index, nullptr)) {
    ++checked;
    // The search goes on after the file it found.
    if (check_file(check, next - 1, index)) ++damaged;
  }
  print_check_count(checked, damaged);
  // Files asked for by name and not found were not checked: that is no
  // clean bill (it may be a second disc name that the shell made of
  // "*.DSK"). A disc without files, asked for whole, has nothing damaged.
  // It is kept apart from damage, which an archive counts per image.
  if (filespec != nullptr && checked == 0) mark_nothing_matched();
  if (damaged > 0 || !sectors.empty() || !orphans.empty()) mark_run_failed();
}

}  // namespace

void cmd_check(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(CHECK_TEXT, mode)) check_disc(args);
}

}  // namespace korlix
