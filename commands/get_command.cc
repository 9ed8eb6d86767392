// GET and DELGET: copy files, or deleted files, out of a disc image.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "base/settings.h"
#include "destination/archive_destination.h"
#include "commands/commands.h"
#include "check/disc_check.h"
#include "image/file_sectors.h"
#include "commands/handler_common.h"
#include "destination/json_destination.h"
#include "destination/pc_path.h"
#include "dosdir/directory.h"
#include "dosdir/name_key.h"
#include "fileio/file_stream.h"
#include "fileio/platform.h"

namespace korlix {
namespace {

constexpr CommandText EXTRACT_TEXT = {
    "<image> <source> [<dest>] \n",
    "Copies a file or multiple files from an Einstein disc image to the PC.\n"
    "\n"
    "   <image>        Einstein disc image file\n"
    "   <source>       Einstein file or files to be copied\n"
    "   <dest>         Optional PC destination\n"
    "\n"
    "TBD.\n"
    "\n"
    "Examples:\n"
    "  KORLIX GET backup.dsk vestralo.com vestralo.bin\n"
    "  KORLIX GET backup.dsk *.com subdir\n",
};

constexpr std::uint8_t END_OF_TEXT = 0x1A;  // CP/M marks the end of a text file with it

// One run of GET or DELGET: what CHECK finds in the files' entries, where
// the files go, and every PC path it has written, so that no file is
// written twice.
struct ExtractRun {
  DiscImage* image = nullptr;
  DiscCheck check;
  const char* image_path = nullptr;
  Destination destination;
  bool folder_failed = false;  // the destination folder could not be created
  WrittenPaths written;
};

// Copies the file's bytes up to its recorded size, or in text mode up to its
// first 0x1A. Only the bytes within the size are looked at, so a 0x1A in the
// unused tail of the last sector does not count.
void copy_file_data(DiscImage* image, const FileBlocks& list, FileStream* out) {
  std::int32_t offset = 0;
  while (offset < list.total_bytes) {
    const auto slot = static_cast<std::size_t>(offset / BLOCK_BYTES);
    if (slot >= list.blocks.size()) break;  // the list covers the size; never read past it
    const TrackSector where = block_sector(offset, list.blocks[slot]);
    const std::int32_t piece = std::min(SECTOR_BYTES, list.total_bytes - offset);
    const std::span<const std::uint8_t> bytes(fetch_file_sector(image, where),
                                              static_cast<std::size_t>(piece));
    if (text_mode != 0) {
      const auto end_of_text = std::find(bytes.begin(), bytes.end(), END_OF_TEXT);
      if (end_of_text != bytes.end()) {
        stream_write(out, bytes.data(), static_cast<std::int32_t>(end_of_text - bytes.begin()));
        return;
      }
    }
    stream_write(out, bytes.data(), piece);
    offset += piece;
  }
}

// The path this entry's file goes to, printed in its "Getting:" line, from
// the path its own name gives. Files under their own names never share one:
// a second entry of the same name (another user area, another deleted
// version) gets a numbered suffix.
std::string choose_path(const ExtractRun& run, const std::string& own_path) {
  if (run.destination.kind == DestinationKind::File) return own_path;
  return unwritten_path(own_path, run.written);
}

// True when the destination folder is there. One that must be made is made
// before the first file, once: every file of the run needs it.
bool destination_ready(ExtractRun& run) {
  if (run.destination.must_create) {
    run.folder_failed = !platform_make_folders(run.destination.path.c_str());
    run.destination.must_create = false;
  }
  return !run.folder_failed;
}

// The write stream for `path`, or null with the outcome that kept it from
// being opened: one route for every file. A name that came from the disc
// is created anew when nothing has it yet, the common case, which needs no
// other question to the file system (a name that could be created was
// free, so it is no file written earlier in this run and not the image);
// a taken one is replaced only when it is a regular file, by a complete
// copy, never through a link or in a FIFO, device or folder. A file the
// user named is opened as given when it is no regular file (it may be
// /dev/stdout).
FileStreamPtr open_pc_file(ExtractRun& run, const std::string& path, ExtractOutcome* out_refused) {
  *out_refused = ExtractOutcome::NotOpened;
  if (!destination_ready(run)) return nullptr;
  const bool from_disc = run.destination.kind != DestinationKind::File;
  if (from_disc) {
    if (FileStream* created = stream_create_new(path.c_str())) return FileStreamPtr(created);
  }
  // The image is wholly in memory, but writing over its file would still
  // change it on disc: an image is never changed, nor is any other image of
  // the archive being read.
  if (platform_same_file(path.c_str(), run.image_path)) {
    *out_refused = ExtractOutcome::IsTheImage;
    return nullptr;
  }
  if (is_archive_image(path.c_str())) {
    *out_refused = ExtractOutcome::IsAnArchiveImage;
    return nullptr;
  }
  if (from_disc) return FileStreamPtr(stream_replace_existing(path.c_str()));
  if (platform_path_kind(path.c_str()) == PathKind::Other) {
    // It may be the console itself: what was printed goes first.
    console_flush();
    return FileStreamPtr(stream_open(path.c_str(), STREAM_WRITE));
  }
  return FileStreamPtr(stream_open_replacing(path.c_str()));
}

// Hands on every problem of the file's entries that CHECK finds, in its
// order, and fails the run when there is one: the copy is written all the
// same, but it is not what the file held.
void report_entry_problems(const ExtractRun& run, FileNumber file) {
  const std::vector<FileProblem> problems = file_entry_problems(run.check, file);
  for (const FileProblem& problem : problems) sink_put(EntryProblem{problem});
  if (!problems.empty()) mark_run_failed();
}

// Hands on the end of the file's extraction; any outcome but Written fails
// the run.
void end_extraction(const ExtractStart& start, ExtractOutcome outcome) {
  sink_put(ExtractEnd{start.name, start.path, outcome});
  if (outcome != ExtractOutcome::Written) mark_run_failed();
}

// Writes file number `file` (its extent 0 entry at `index`) to the PC. True
// when the PC file was written in full, at its recorded length (the
// problems of its entries are named first, and pieces the image could not
// supply are announced and written as they came); false when its PC file
// could not be written (which marks the run as failed). A file without
// records has no blocks: it is written as an empty PC file, so that a copy
// of the disc keeps every file the directory lists.
bool extract_file(ExtractRun& run, const Directory* dir, FileNumber file, EntryIndex index) {
  const DirEntry* entry = dir_entry(dir, index);
  if (entry == nullptr) return false;
  const FileBlocks list = table_file_blocks(run.check.lists, file);
  // No list for a file with records: memory ran short, and nothing is made.
  if (list.blocks.empty() && dir_file_bytes(dir, index) > 0) return false;

  const ExtractStart start{entry_record_name(*entry),
                           choose_path(run, destination_path(run.destination, *entry))};
  sink_put(start);
  ExtractOutcome refused = ExtractOutcome::NotOpened;
  const FileStreamPtr out = open_pc_file(run, start.path, &refused);
  if (!out) {
    end_extraction(start, refused);
    return false;
  }

  report_entry_problems(run, file);
  if (!list.blocks.empty()) copy_file_data(run.image, list, out.get());
  // A full disc or a device error must not pass for a finished copy.
  if (!stream_finish(out.get())) {
    end_extraction(start, ExtractOutcome::NotWrittenWhole);
    return false;
  }
  end_extraction(start, ExtractOutcome::Written);
  run.written.insert(start.path);
  return true;
}

// True when the pattern matches two files or more.
bool matches_more_than_one(const Directory* dir, NameKeyView pattern) {
  const SearchStart after_first = dir_find_next(dir, SearchStart::FirstFile, pattern, nullptr, nullptr);
  return after_first != SearchStart::Done &&
         dir_find_next(dir, after_first, pattern, nullptr, nullptr) != SearchStart::Done;
}

void extract_files(ArgVector* args, bool deleted_mode) {
  const char* image_path = image_word(args);
  if (image_path == nullptr) return;  // already reported
  if (arg_count(args) <= EXTRACT_WORDS.source) {
    report_error("No <source> file(s) specified", nullptr, ErrorClass::Syntax);
    return;
  }
  const NameKey pattern = search_pattern(arg_get(args, EXTRACT_WORDS.source));
  const char* destination_word = arg_get(args, EXTRACT_WORDS.destination);  // null: none given
  if (json_destination_refused(destination_word)) return;

  DirectoryPtr dir;
  DirectoryPtr live;  // DELGET: the live files, beside which each deleted one is checked
  DiscImagePtr image;
  const bool loaded = deleted_mode ? open_image_both_directories(image_path, &live, &dir, &image)
                                   : open_image_directory(image_path, &dir, &image, false);
  if (!loaded) return;

  ExtractRun run;
  run.image = image.get();
  run.image_path = image_path;
  run.destination = destination_from_word(destination_word);
  // Each file would replace the one before, and only the last would be
  // kept: nothing is written.
  if (destination_names_one_file(run.destination) && matches_more_than_one(dir.get(), pattern)) {
    report_error("Destination '%s' names one file, but more than one file matches", destination_word,
                 ErrorClass::Syntax);
    return;
  }
  run.check = deleted_mode ? disc_check_prepare_deleted(dir.get(), live.get(), image.get())
                           : disc_check_prepare(dir.get(), image.get());
  // Room for every file at once: the set never grows in the middle of a run.
  run.written.reserve(static_cast<std::size_t>(dir_file_count(dir.get())));
  std::int32_t extracted = 0;
  EntryIndex index = EntryIndex::None;
  FileNumber file = FileNumber::None;
  for (SearchStart next = dir_find_next(dir.get(), SearchStart::FirstFile, pattern, &index, nullptr, &file);
       next != SearchStart::Done; next = dir_find_next(dir.get(), next, pattern, &index, nullptr, &file)) {
    if (extract_file(run, dir.get(), file, index)) ++extracted;
  }
  sink_put(ExtractSummary{extracted});
  dir.reset();
  live.reset();
  image.reset();
}

}  // namespace

void cmd_get(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(EXTRACT_TEXT, mode)) extract_files(args, false);
}
void cmd_delget(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(EXTRACT_TEXT, mode)) extract_files(args, true);
}

}  // namespace korlix
