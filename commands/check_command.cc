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
#include "commands/file_sectors.h"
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
    "directory is.\n"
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

void print_piece_problem(const FileProblem& problem) {
  console_printf("   - Bytes %d-%d: track %02d, sector %02d ", problem.first_byte, problem.last_byte,
                 problem.where.track, problem.where.sector);
  switch (problem.piece) {
    case PieceStatus::Sound: break;
    case PieceStatus::OutsideImage: console_write("is outside the disc image\n"); break;
    case PieceStatus::MissingFromImage: console_write("is missing from the disc image\n"); break;
    case PieceStatus::ReadError: console_write("was recorded with a read error\n"); break;
  }
}

void print_block_problem(const Directory* dir, const FileProblem& problem) {
  // Block numbers in hexadecimal, as MAP shows them.
  console_printf("   - Bytes %d-%d: block 0x%02x ", problem.first_byte, problem.last_byte,
                 static_cast<unsigned>(problem.block));
  if (problem.kind == FileProblemKind::DirectoryBlock) {
    console_write("holds the directory\n");
  } else if (problem.kind == FileProblemKind::BeyondDataArea) {
    console_write("lies beyond the disc's data area\n");
  } else {
    // The space keeps the name's read-only '*' off the word before it.
    console_write("is also claimed by ");
    name_print(dir_entry(dir, problem.other)->key());
    console_write("\n");
  }
}

void print_problem(const Directory* dir, const FileProblem& problem) {
  switch (problem.kind) {
    case FileProblemKind::OverfullExtent:
      console_printf("   - Extent %d records %d records, more than its 8 blocks hold\n", problem.extent,
                     problem.value);
      break;
    case FileProblemKind::MissingExtent:
      console_printf("   - Extent %d is missing: extent %d and those after it are not read\n", problem.extent,
                     problem.value);
      break;
    case FileProblemKind::UnsoundPiece: print_piece_problem(problem); break;
    case FileProblemKind::DirectoryBlock:
    case FileProblemKind::BeyondDataArea:
    case FileProblemKind::SharedBlock: print_block_problem(dir, problem); break;
  }
}

// Prints the file's line and its problems; true when it is damaged.
bool check_file(const DiscCheck& check, FileNumber file, EntryIndex index) {
  const std::vector<FileProblem> problems = file_problems(check, file);
  const std::int32_t size = dir_file_bytes(check.dir, index);
  name_print(dir_entry(check.dir, index)->key());
  console_printf(" %9d bytes  ", size);
  // A file without records is no damage: GET makes no PC file for it.
  console_write(!problems.empty() ? "DAMAGED\n" : size == 0 ? "empty\n" : "OK\n");
  for (const FileProblem& problem : problems) print_problem(check.dir, problem);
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
  const NameKey pattern = search_pattern(arg_get(args, FILESPEC_WORD));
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
  if (damaged > 0 || !sectors.empty() || !orphans.empty()) mark_run_failed();
}

}  // namespace

void cmd_check(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(CHECK_TEXT, mode)) check_disc(args);
}

}  // namespace korlix
