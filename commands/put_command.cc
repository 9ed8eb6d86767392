// PUT: a new image that is a disc image with PC files added to it.
#include <algorithm>
#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/record_sink.h"
#include "base/number_text.h"
#include "base/report.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "check/directory_damage.h"
#include "commands/handler_common.h"
#include "image/image_copy.h"
#include "dosdir/new_image.h"
#include "dosdir/directory.h"
#include "dosdir/directory_room.h"
#include "dosdir/entry_writer.h"
#include "dosdir/name_key.h"
#include "fileio/file_stream.h"
#include "fileio/platform.h"

namespace korlix {
namespace {

constexpr CommandText PUT_TEXT = {
    "<image> <source> <new image>\n",
    "Makes a new Einstein disc image that is <image> with PC files added to it.\n"
    "\n"
    "   <image>        Einstein disc image file (40 track, single sided)\n"
    "   <source>       PC file, or a folder whose files are all put\n"
    "   <new image>    Einstein disc image file to be made\n"
    "\n"
    "Each PC file becomes a file of user 0 named after it in capitals: a name of 1\n"
    "to 8 characters and an extension of 0 to 3, of A-Z, 0-9 and !#$%&'()-@^_`{}~.\n"
    "A name that does not fit is refused, never cut; a folder's subfolders and\n"
    "hidden files (names beginning with .) are passed over. The last record of a\n"
    "file is filled up with 0x1A, so -text GET gives a text file back exactly.\n"
    "Room that no deleted file names is taken first, so deleted files stay\n"
    "recoverable while there is other room; a deleted file written over is named.\n"
    "<image> stays as it is. The new image is a RAW dump when its name ends in\n"
    ".IMG or .RAW, an extended .DSK image when it ends in .DSK, and otherwise an\n"
    "extended .DSK image, or a RAW dump with -raw (which a .DSK name refuses). An\n"
    "existing file is never written over.\n"
    "\n"
    "Examples:\n"
    "  KORLIX PUT system.dsk hello.com hello.dsk\n"
    "  KORLIX PUT system.dsk programs games.dsk\n",
};

constexpr std::int32_t SOURCE_WORD = 2;
constexpr std::int32_t NEW_IMAGE_WORD = 3;
// The directory's entries on a 40-track single-sided disc.
constexpr std::int32_t DIRECTORY_BYTES = DIRECTORY_ENTRIES * DIR_ENTRY_BYTES;

struct PutFile {
  std::string pc_path;
  LoadedBytes contents;
  std::int64_t length = 0;  // longer than the data area: contents is let go
  NameKey key{};            // user 0, name and extension
  FilePlace place;
};

// The disc's own facts: the 64 directory entries as they stand, and what
// of the data area and the directory is free.
struct PutRun {
  const char* image_path = nullptr;
  const char* source_path = nullptr;
  const char* new_path = nullptr;
  // Found when the source is a folder: its files' paths end in names that
  // no one typed.
  PathOrigin file_paths = PathOrigin::Typed;
  std::array<std::uint8_t, DIRECTORY_BYTES> directory{};
  std::int32_t data_blocks = 0;
  std::vector<PutFile> files;
  // The deleted files the new entries and blocks write over.
  std::vector<RecordName> overwritten;
};

// Why a PC file name gives no Einstein name, as the refusal says it.
std::string refusal_reason(const PcNameFit& fit) {
  switch (fit.refusal) {
    case PcNameRefusal::Character:
      return std::string("it holds the character '") + fit.refused + "'";
    case PcNameRefusal::Byte: {
      std::string reason = "it holds the byte 0x";
      append_hex(reason, static_cast<std::uint8_t>(fit.refused), 2);
      return reason;
    }
    case PcNameRefusal::EmptyName:
      return "its name is empty";
    case PcNameRefusal::LongName:
      return "its name has more than 8 characters";
    case PcNameRefusal::LongExtension:
      return "its extension has more than 3 characters";
    case PcNameRefusal::None:
      break;
  }
  return "";
}

std::string_view last_component(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !platform_is_separator(path[start - 1]) &&
         !(platform_has_drive_designators && path[start - 1] == ':'))
    --start;
  return path.substr(start);
}

std::string path_in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty() || platform_is_separator(folder.back()) ||
      (platform_has_drive_designators && folder.back() == ':'))
    return folder + name;
  return folder + platform_path_separator + name;
}

// The bytes the data area holds at most: no longer file can fit.
std::int64_t data_area_bytes(const PutRun& run) { return std::int64_t{run.data_blocks} * BLOCK_BYTES; }

// "Cannot read '%s': " and why: the system's words where a call of the
// system failed, else that the path names neither a file nor a folder.
void report_cannot_read(const std::string& path, const ReadProblem& problem, PathOrigin origin) {
  std::string message = "Cannot read '" + path + "': ";
  message += problem.system_reason.empty() ? "not a regular file or folder" : problem.system_reason;
  report_error("%s", message.c_str(), ErrorClass::File, origin);
}

// Loads one PC file of the source, read to its end: the length the system
// reports can be wrong (a file of /proc says 0). False after "Cannot read
// '%s'".
bool load_file(PutRun& run, const std::string& path) {
  PutFile file;
  file.pc_path = path;
  ReadProblem problem;
  if (!file_read_to_end(path.c_str(), data_area_bytes(run), file.contents, problem)) {
    report_cannot_read(path, problem, run.file_paths);
    return false;
  }
  file.length = static_cast<std::int64_t>(file.contents.size());
  // It cannot be put: only its length is told, in the room's refusal.
  if (file.length > data_area_bytes(run)) LoadedBytes().swap(file.contents);
  run.files.push_back(std::move(file));
  return true;
}

// Every regular file directly in the folder, in byte order of the names;
// anything else, and a hidden file (a name beginning with '.', as a
// desktop leaves .DS_Store), is passed over with a line.
bool load_folder(PutRun& run) {
  std::vector<FolderName> names;
  ReadProblem problem;
  if (!platform_list_folder(run.source_path, names, &problem)) {
    report_cannot_read(run.source_path, problem, PathOrigin::Typed);
    return false;
  }
  std::sort(names.begin(), names.end(), [](const FolderName& a, const FolderName& b) { return a.name < b.name; });
  for (const FolderName& name : names) {
    const std::string path = path_in_folder(run.source_path, name.name);
    if (!name.name.empty() && name.name.front() == '.') {
      sink_put(PutSkipped{path, PutSkipReason::Hidden});
      continue;
    }
    if (!name.regular_file) {
      sink_put(PutSkipped{path, PutSkipReason::NotRegular});
      continue;
    }
    if (!load_file(run, path)) return false;
  }
  return true;
}

// A folder, or anything else read as a file: what it is not is told by
// the reading.
bool load_source(PutRun& run) {
  if (platform_is_directory(run.source_path)) {
    run.file_paths = PathOrigin::Found;
    return load_folder(run);
  }
  return load_file(run, run.source_path);
}

// Reports one of the names PUT cannot use: the first under the halt's
// line, the rest beneath it.
class NameRefusals {
 public:
  explicit NameRefusals(PathOrigin paths) : paths_(paths) {}
  void refuse(const std::string& message) {
    if (count_++ == 0) {
      report_error("%s", message.c_str(), ErrorClass::File, paths_);
    } else {
      report_further_error("%s", message.c_str(), ErrorClass::File, paths_);
    }
  }
  bool none() const { return count_ == 0; }

 private:
  PathOrigin paths_;
  std::int32_t count_ = 0;
};

// Names checks, of every file in turn, each refused file named: it has an
// Einstein name, no live file of user 0 on the disc has it (compared on the
// low 7 bits), and no earlier file gives it.
bool names_fit(PutRun& run) {
  NameRefusals refusals(run.file_paths);
  std::vector<bool> named(run.files.size(), false);
  for (std::size_t number = 0; number < run.files.size(); ++number) {
    PutFile& file = run.files[number];
    const PcNameFit fit = name_from_pc_name(last_component(file.pc_path), file.key);
    if (fit.refusal != PcNameRefusal::None) {
      refusals.refuse("'" + file.pc_path + "' has no Einstein file name: " + refusal_reason(fit));
      continue;
    }
    named[number] = true;
    if (name_taken(run.directory, file.key)) {
      refusals.refuse("'" + file.pc_path + "' has the name of a file already on the disc");
      continue;
    }
    for (std::size_t earlier = 0; earlier < number; ++earlier) {
      if (named[earlier] && run.files[earlier].key == file.key) {
        refusals.refuse("'" + file.pc_path + "' gives the same Einstein name as '" + run.files[earlier].pc_path + "'");
        break;
      }
    }
  }
  return refusals.none();
}

std::int32_t record_count(const PutFile& file) { return file_records(file.length); }

// Gives each file its blocks and entries (place_files), and names the
// deleted files written over. False after the report for the first file
// that does not fit: "Not enough room in the directory for '%s'" when the
// free entries run out (whether or not the blocks do too), else "Not
// enough room on the disc for '%s'".
bool allocate(PutRun& run) {
  std::vector<std::int64_t> lengths;
  for (const PutFile& file : run.files) lengths.push_back(file.length);
  RoomPlacement placement = place_files(run.directory, run.data_blocks, lengths);
  if (placement.shortage != RoomShortage::None) {
    const char* message = placement.shortage == RoomShortage::Entries ? "Not enough room in the directory for '%s'"
                                                                        : "Not enough room on the disc for '%s'";
    report_error(message, run.files[placement.places.size()].pc_path.c_str(), ErrorClass::Resource,
                 run.file_paths);
    return false;
  }
  for (std::size_t number = 0; number < run.files.size(); ++number)
    run.files[number].place = std::move(placement.places[number]);
  run.overwritten = std::move(placement.overwritten);
  return true;
}

// What the run hands on of a file it puts: its name, its PC file and where
// it went.
FilePut file_put_record(const PutFile& file) {
  FilePut record;
  std::copy(file.key.begin(), file.key.end(), record.name.begin());
  record.pc_path = file.pc_path;
  record.length = static_cast<std::int32_t>(file.length);
  record.records = record_count(file);
  record.blocks = file.place.blocks;
  record.entries = file.place.entries;
  return record;
}

// Every file put reads back through its directory entries as its bytes
// and their fill.
bool files_read_back(const PutRun& run, const Directory* dir, DiscImage* image) {
  return std::all_of(run.files.begin(), run.files.end(), [dir, image](const PutFile& file) {
    return file_reads_back(dir, image, file.key, file.contents, record_count(file));
  });
}

// The refusals, in their order; true when the files may be put. The
// directory is judged before a file is read: a room or a name found by a
// damaged directory says nothing true.
bool files_may_be_put(PutRun& run, const Directory* dir, DiscImage* image) {
  if (!source_is_standard_disc(*image, run.image_path)) return false;
  // Files placed by a directory that CHECK calls damaged could overwrite
  // live data.
  if (directory_is_damaged(dir, image)) {
    report_error("Disc image '%s' has a damaged directory: see CHECK", run.image_path, ErrorClass::File);
    return false;
  }
  if (!load_source(run) || !names_fit(run) || !allocate(run)) return false;
  if (run.files.empty()) {
    report_error("No files to put in '%s'", run.source_path, ErrorClass::Syntax);
    return false;
  }
  return true;
}

void put_files(ArgVector* args) {
  PutRun run;
  run.image_path = image_word(args);
  if (run.image_path == nullptr) return;
  run.source_path = arg_get(args, SOURCE_WORD);
  if (run.source_path == nullptr) {
    report_error("No <source> file(s) specified", nullptr, ErrorClass::Syntax);
    return;
  }
  run.new_path = arg_get(args, NEW_IMAGE_WORD);
  if (run.new_path == nullptr) {
    report_error("No new disc image name supplied", nullptr, ErrorClass::Syntax);
    return;
  }
  ImageFormat layout = ImageFormat::Dsk;
  if (!new_image_name(run.new_path, &layout)) return;
  DirectoryPtr dir;
  DiscImagePtr source;
  if (!open_image_directory(run.image_path, &dir, &source, false)) return;
  directory_raw_entries(source.get(), run.directory);
  run.data_blocks = dir->data_blocks;
  if (!files_may_be_put(run, dir.get(), source.get())) return;

  ImageCopy copy = copy_image(source.get(), layout);
  std::vector<std::int32_t> new_entries;
  for (const PutFile& file : run.files) {
    write_file_blocks(copy, file.contents, record_count(file), file.place.blocks);
    encode_file_entries(run.directory, file.key, record_count(file), file.place);
    new_entries.insert(new_entries.end(), file.place.entries.begin(), file.place.entries.end());
  }
  write_directory_sectors(copy, run.directory, new_entries);
  DiscImagePtr image = new_image_start(copy, run.new_path);
  if (!image) return;
  report_copy_losses(copy);
  for (const RecordName& name : run.overwritten) sink_put(PutOverwritten{name});
  for (const PutFile& file : run.files) sink_put(file_put_record(file));
  const std::int32_t expected_files = dir_file_count(dir.get()) + static_cast<std::int32_t>(run.files.size());
  const auto matches = [&run, expected_files](const Directory* back_dir, DiscImage* back_image) {
    return dir_file_count(back_dir) == expected_files && files_read_back(run, back_dir, back_image);
  };
  if (new_image_complete(image.get(), std::move(copy), run.new_path, matches)) {
    sink_put(PutSummary{static_cast<std::int32_t>(run.files.size())});
    new_image_made(copy, run.new_path);
  }
}

}  // namespace

void cmd_put(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(PUT_TEXT, mode)) put_files(args);
}

}  // namespace korlix
