// CHECK: which files of a disc image are damaged, and how. It reads the
// image as GET does and writes nothing.
#include <cstdint>
#include <vector>

#include "base/arg_vector.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "commands/commands.h"
#include "check/disc_check.h"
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

// What CHECK says of file number `file` (its extent 0 entry at `index`),
// into `checked`, whose list of problems is reused from file to file, so a
// check of many files does not allocate one list for each.
void find_checked_file(const DiscCheck& check, FileNumber file, EntryIndex index, CheckedFile& checked) {
  checked.name = entry_record_name(*dir_entry(check.dir, index));
  checked.bytes = check_file_bytes(check, file);
  file_problems_into(check, file, checked.problems);
  checked.verdict = file_verdict(checked.problems, checked.bytes);
}

// Checks file number `file` (its extent 0 entry at `index`) and hands what
// CHECK says of it to the run's sink, counting it into `summary`.
void check_file(const DiscCheck& check, FileNumber file, EntryIndex index, CheckedFile& checked,
                CheckSummary& summary) {
  ++summary.checked;
  find_checked_file(check, file, index, checked);
  if (checked.verdict == CheckVerdict::Damaged) ++summary.damaged;
  sink_put(checked);
}

// Checks each file of the check's directory that matches pattern, in the
// order a search finds them: how many, and how many are damaged.
CheckSummary check_files(const DiscCheck& check, NameKeyView pattern) {
  CheckSummary summary{0, 0};
  CheckedFile checked;
  for_each_matching_file(check.dir, pattern, [&](FileNumber file, EntryIndex index) {
    check_file(check, file, index, checked, summary);
  });
  return summary;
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
  for (const DirectorySectorFinding& finding : sectors) sink_put(finding);
  DiscCheck check = disc_check_prepare(dir.get(), image.get());
  // An extent that no file reads shows a damaged directory.
  const std::vector<OrphanExtents> orphans = check_orphan_extents(check, pattern);
  for (const OrphanExtents& orphan : orphans) sink_put(orphan);

  disc_check_find_sound_sectors(check);
  const CheckSummary summary = check_files(check, pattern);
  sink_put(summary);
  // Files asked for by name and not found were not checked: that is no
  // clean bill (it may be a second disc name that the shell made of
  // "*.DSK"). A disc without files, asked for whole, has nothing damaged.
  // It is kept apart from damage, which an archive counts per image.
  if (filespec != nullptr && summary.checked == 0) mark_nothing_matched();
  if (summary.damaged > 0 || !sectors.empty() || !orphans.empty()) mark_run_failed();
}

}  // namespace

void cmd_check(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(CHECK_TEXT, mode)) check_disc(args);
}

}  // namespace korlix
