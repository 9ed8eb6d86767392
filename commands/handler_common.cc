/*
 * Carries out the steps command handlers have in common before and around their own work. A
 * handler first asks whether the mode wants only help text, then takes the image word, opens the
 * image and loads its directory. Failures come back as null or false, so the caller just returns.
 * Listings go to the record sink one file at a time.
 */
#include "commands/handler_common.h"

#include <cstdint>
#include <string>
#include <utility>

#include "base/console.h"
#include "base/record_sink.h"
#include "base/report.h"

namespace korlix {
namespace {

// The words of a run: the command word, then the image.
constexpr std::int32_t IMAGE_WORD = 1;

}  // namespace

void describe_file(const Directory* dir, EntryIndex index, DirFile& file) {
  const DirEntry& first = *dir_entry(dir, index);
  file.name = entry_record_name(first);
  file.user = first.user();
  file.read_only = name_read_only(first.key());
  file.system = name_system(first.key());
  file.extents = dir_extent_count(dir, index);
  // The caller may reuse one DirFile for many files, so the previous file's blocks must go before
  // this file's are added.
  file.blocks.clear();
  file.bytes = dir_append_blocks(dir, index, file.blocks);
  file.records = file.bytes / RECORD_BYTES;
}


bool answer_help_mode(const CommandText& text, CommandMode mode) {
  if (mode == CommandMode::Run) return false;
  if (mode == CommandMode::Syntax) console_write(text.parameters);
  if (mode == CommandMode::Help) console_write(text.help);
  return true;
}

const char* image_word(const ArgVector* args) {
  const char* image = arg_get(args, IMAGE_WORD);
  if (image == nullptr) report_error("No disc image name supplied", nullptr, ErrorClass::Syntax);
  return image;
}

NameKey search_pattern(const char* typed) {
  NameKey pattern{};
  name_parse(typed, pattern);
  // Set after the parse, so that it replaces whatever drive byte the parse left.
  pattern[NAME_KEY_DRIVE] = '?';
  return pattern;
}

bool open_image_directory(const char* path, DirectoryPtr* out_dir, DiscImagePtr* out_image,
                          bool deleted_mode) {
  DiscImagePtr image(image_open(path, true));
  if (image == nullptr) return false;
  DirectoryPtr dir(dir_load(image.get(), deleted_mode));
  if (dir == nullptr) return false;
  // Nothing is handed out until both loads have succeeded, so a failure leaves the caller's
  // pointers as they were.
  if (out_dir != nullptr) *out_dir = std::move(dir);
  if (out_image != nullptr) *out_image = std::move(image);
  return true;
}

bool open_image_both_directories(const char* path, DirectoryPtr* out_live, DirectoryPtr* out_deleted,
                                 DiscImagePtr* out_image) {
  DiscImagePtr image(image_open(path, true));
  // Unlike in open_image_directory, out_image must not be null here.
  if (image == nullptr || !dir_load_both(image.get(), out_live, out_deleted)) return false;
  *out_image = std::move(image);
  return true;
}

void list_matching_files(const Directory* dir, NameKeyView pattern) {
  DirFile file;
  std::int32_t count = 0;
  for_each_matching_file(dir, pattern, [&](FileNumber, EntryIndex index) {
    describe_file(dir, index, file);
    sink_put(file);
    ++count;
  });
  // Sent even when nothing matched, with a count of 0.
  sink_put(DirSummary{count});
}

void announce_image(const DiscImage& image) {
  sink_put(ImageAnnounced{image.format, image_tracks(image), image_sides(image)});
}

}  // namespace korlix
