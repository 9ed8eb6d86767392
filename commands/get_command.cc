// GET and DELGET: copy files, or deleted files, out of a disc image.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/console.h"
#include "base/report.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "commands/file_sectors.h"
#include "commands/handler_common.h"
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
constexpr std::uint8_t NAME_PAD = 0x20;     // name fields are padded with spaces
constexpr std::uint8_t CHARACTER_BITS = 0x7F;  // bit 7 is an attribute

// Appends one field of an entry's name (the name or the extension bytes) as
// PC text. The field ends at its first plain space; a space carrying an
// attribute bit (0xA0) does not end it. Bit 7 holds attributes, not letters,
// so it is cleared. The bytes come from the disc, so every character that
// could leave the destination folder or name a device path becomes '_'.
void append_name_field(std::string& out, const DirEntry& entry, std::int32_t first, std::int32_t count) {
  for (std::int32_t i = first; i < first + count; ++i) {
    const std::uint8_t byte = entry.bytes[static_cast<std::size_t>(i)];
    if (byte == NAME_PAD) break;
    const char c = static_cast<char>(byte & CHARACTER_BITS);
    out += platform_is_unsafe_name_char(c) ? '_' : c;
  }
}

// The PC file name of an entry: "NAME.EXT", the '.' always written (a blank
// extension leaves the name ending in '.'). A name the platform reserves for
// a device gets a leading '_'.
std::string pc_file_name(const DirEntry& entry) {
  std::string name;
  append_name_field(name, entry, NAME_KEY_NAME, NAME_KEY_NAME_BYTES);
  name += '.';
  append_name_field(name, entry, NAME_KEY_EXTENSION, NAME_KEY_EXTENSION_BYTES);
  if (platform_is_reserved_name(name.substr(0, name.find('.')))) name.insert(0, 1, '_');
  return name;
}

// Where the entry's file goes: its own name, that name inside the destination
// folder, or the destination itself when that is not a folder (every match is
// then written to the one path in turn).
std::string pc_path(const std::optional<std::string>& destination, const DirEntry& entry) {
  if (!destination) return pc_file_name(entry);
  if (!is_directory(destination->c_str())) return *destination;
  std::string path = *destination;
  // "A:" names the current folder of a drive and takes no separator.
  const bool drive_designator = platform_has_drive_designators && !path.empty() && path.back() == ':';
  if (!drive_designator) path += platform_path_separator;
  return path + pc_file_name(entry);
}

// Copies the file's bytes up to its recorded size, or in text mode up to its
// first 0x1A. Only the bytes within the size are looked at, so a 0x1A in the
// unused tail of the last sector does not count.
void copy_file_data(DiscImage* image, const BlockList& list, FileStream* out) {
  std::int32_t offset = 0;
  while (offset < list.total_bytes) {
    const auto slot = static_cast<std::size_t>(offset / BLOCK_BYTES);
    if (slot >= list.blocks.size()) break;  // the list covers the size; never read past it
    const TrackSector where = block_sector(offset, list.blocks[slot]);
    const std::int32_t piece = std::min(SECTOR_BYTES, list.total_bytes - offset);
    const std::span<const std::uint8_t> bytes(fetch_file_sector(image, where), static_cast<std::size_t>(piece));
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

// Writes one file (its extent 0 entry at `index`) to the PC. True when the
// PC file was created and filled; false when the file has no records (then
// nothing is printed) or its PC file could not be written in full (which
// marks the run as failed).
bool extract_file(DiscImage* image, const char* image_path, const std::optional<std::string>& destination,
                  const Directory* dir, EntryIndex index) {
  const BlockListPtr list = dir_block_list(dir, index);
  const DirEntry* entry = dir_entry(dir, index);
  if (!list || entry == nullptr) return false;

  console_write("Getting: ");
  name_print(entry->key());
  const std::string path = pc_path(destination, *entry);
  console_write(" (");
  console_write(path);
  console_write(")\n");

  // The image is wholly in memory, but opening its own file for writing
  // would still empty it on disc: an image is never changed.
  if (platform_same_file(path.c_str(), image_path)) {
    console_write(" + Refusing to overwrite the disc image\n");
    mark_run_failed();
    return false;
  }
  const FileStreamPtr out(stream_open(path.c_str(), STREAM_WRITE));
  if (!out) {
    console_write(" + Could not open file for writing\n");
    mark_run_failed();
    return false;
  }
  copy_file_data(image, *list, out.get());
  // A full disc or a device error must not pass for a finished copy.
  stream_flush(out.get());
  if (stream_write_failed(out.get())) {
    console_write(" + Could not write the whole file\n");
    mark_run_failed();
    return false;
  }
  return true;
}

void print_extracted_count(std::int32_t count) {
  if (count == 0) {
    console_write("   No files found.\n");
  } else if (count == 1) {
    console_write("   Extracted 1 file.\n");
  } else {
    console_printf("   Extracted %d files.\n", count);
  }
}

// The destination word with one trailing separator dropped, or none.
std::optional<std::string> destination_word(const ArgVector* args) {
  if (arg_count(args) < 4) return std::nullopt;
  std::string destination = arg_get(args, 3);
  if (!destination.empty() && (destination.back() == '/' || destination.back() == '\\')) destination.pop_back();
  return destination;
}

void extract_files(ArgVector* args, bool deleted_mode) {
  const char* image_path = image_word(args);
  if (image_path == nullptr) return;  // already reported
  if (arg_count(args) < 3) {
    report_error("No <source> file(s) specified", nullptr, ErrorClass::Syntax);
    return;
  }
  const NameKey pattern = search_pattern(arg_get(args, 2));
  const std::optional<std::string> destination = destination_word(args);

  DirectoryPtr dir;
  DiscImagePtr image;
  if (!dir_load(image_path, &dir, &image, deleted_mode)) return;

  std::int32_t extracted = 0;
  EntryIndex index = -1;
  for (SearchStart next = dir_find_next(dir.get(), 0, pattern, &index, nullptr); next >= 0;
       next = dir_find_next(dir.get(), next, pattern, &index, nullptr)) {
    if (extract_file(image.get(), image_path, destination, dir.get(), index)) ++extracted;
  }
  print_extracted_count(extracted);
  dir.reset();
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
