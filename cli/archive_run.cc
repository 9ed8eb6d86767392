// A whole archive in place of one image. The archive is a layer over the
// commands: each image runs through the command's own handler with the
// image's path as its image word, so that its section is what the command
// prints for that image alone, and its failure is read from the run's
// failure flag, cleared before each image.
#include "cli/archive_run.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/console.h"
#include "base/record_sink.h"
#include "base/report.h"
#include "destination/archive_destination.h"
#include "fileio/file_stream.h"
#include "fileio/folder_walk.h"
#include "fileio/platform.h"

namespace korlix {
namespace {

// The command of an archive run: its handler, and what its words name.
struct ArchiveCommand {
  CommandHandler handler;
  CommandWords words;
};

// The progress count appears only after a second: a short run shows none.
constexpr std::chrono::milliseconds PROGRESS_DELAY{1000};
// And is rewritten at most ten times a second.
constexpr std::chrono::milliseconds PROGRESS_STEP{100};

// What the images of an archive came to, for the summary and the status.
struct ArchiveTally {
  std::int32_t images = 0;
  std::int32_t with_errors = 0;
  bool some_matched_nothing = false;  // CHECK's specification matched no file on some image
  bool some_matched = false;          // an image without errors on which nothing was missing
};

// The count of images done on standard error, when standard error is a
// terminal, standard output is not (a person waits for output that goes to
// a file) and the run has lasted long enough to be worth it.
struct ArchiveProgress {
  bool wanted = false;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point shown;
};

ArchiveProgress progress_begin() {
  ArchiveProgress progress;
  progress.wanted = platform_is_terminal(stderr) && !platform_is_terminal(stdout);
  progress.start = std::chrono::steady_clock::now();
  progress.shown = progress.start;
  return progress;
}

void progress_step(ArchiveProgress& progress, std::size_t done, std::size_t total) {
  if (!progress.wanted) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - progress.start < PROGRESS_DELAY || now - progress.shown < PROGRESS_STEP) return;
  progress.shown = now;
  console_show_progress(std::to_string(done) + "/" + std::to_string(total));
}

// A run's words with the image word (and for GET a destination) of one
// image in place; the texts stay the caller's.
struct ImageWords {
  std::vector<char*> words;
  ArgVector args;
};

void set_image_words(ImageWords& out, const CommandWords& words, const ArgVector* args, std::string& image,
                     std::string* destination) {
  out.words.assign(args->words.begin(), args->words.begin() + args->count);
  out.words[static_cast<std::size_t>(first_image_word(words.images))] = image.data();
  if (destination != nullptr) {
    const auto destination_word = static_cast<std::size_t>(words.destination);
    if (out.words.size() <= destination_word) out.words.resize(destination_word + 1);
    out.words[destination_word] = destination->data();
  }
  out.args.count = static_cast<std::int32_t>(out.words.size());
  out.words.push_back(nullptr);
  out.args.words = out.words;
}

// Counts one image by the flags its run left. An image on which CHECK's
// specification matched nothing failed nothing it was asked.
void tally_image(ArchiveTally& tally, bool failed, bool matched_nothing) {
  ++tally.images;
  if (failed) ++tally.with_errors;
  if (matched_nothing) tally.some_matched_nothing = true;
  if (!failed && !matched_nothing) tally.some_matched = true;
}

// An archive fails when an image has errors, or when CHECK's specification
// matched on no image (every image without errors matched nothing).
bool archive_failed(const ArchiveTally& tally) {
  return tally.with_errors > 0 || (tally.some_matched_nothing && !tally.some_matched);
}

// Runs the command on one place of the archive under its "Image:" line.
// The words are the caller's, kept from image to image.
void run_one_image(const ArchiveCommand& command, const ArgVector* args, const ArchiveItem& item,
                   std::string& path, std::string* destination, ImageWords& image_words) {
  sink_put(ArchiveImage{path});
  if (item.unreadable_folder) {
    report_error("Cannot read folder '%s'", path.c_str(), ErrorClass::File);
    return;
  }
  set_image_words(image_words, command.words, args, path, destination);
  command.handler(&image_words.args, CommandMode::Run);
}

// Every image in turn, then the summary; returns true when the archive failed.
bool run_images(const ArchiveCommand& command, const ArgVector* args, const std::vector<ArchiveItem>& items,
                ExtractFolders* folders) {
  const std::string_view folder = arg_get(args, first_image_word(command.words.images));
  ArchiveTally tally;
  ArchiveProgress progress = progress_begin();
  // What each image needs made is made in the room the image before it
  // left.
  std::string path;
  std::string destination;
  ImageWords image_words;
  for (const ArchiveItem& item : items) {
    archive_item_path_into(path, folder, item.relative);
    destination.clear();
    if (folders != nullptr && !item.unreadable_folder)
      destination = extract_folder_word(*folders, item.relative);
    reset_run_status();
    run_one_image(command, args, item, path, folders != nullptr ? &destination : nullptr, image_words);
    sink_put(ArchiveImageEnd{run_failed() || nothing_matched() ? 2 : 0});
    tally_image(tally, run_failed(), nothing_matched());
    if (folders != nullptr && !item.unreadable_folder) extract_folder_done(*folders);
    progress_step(progress, static_cast<std::size_t>(tally.images), items.size());
  }
  console_clear_progress();
  sink_put(ArchiveSummary{tally.images, tally.with_errors});
  return archive_failed(tally);
}

// The archive run of one command; returns true when it failed.
bool run_archive(const ArchiveCommand& command, const ArgVector* args) {
  const CommandWords& words = command.words;
  const char* folder = arg_get(args, first_image_word(words.images));
  ExtractFolders folders;
  if (words.folder == FolderUse::Extract) {
    // What every image would refuse is refused once.
    if (arg_count(args) <= words.source) {
      report_error("No <source> file(s) specified", nullptr, ErrorClass::Syntax);
      return true;
    }
    if (!extract_folders_begin(folders, arg_get(args, words.destination), folder)) return true;
  }
  // The whole list is made before the first image is read.
  const std::vector<ArchiveItem> items = folder_list_images(folder);
  if (items.empty()) {
    sink_put(ArchiveSummary{});
    return words.folder == FolderUse::Check;  // nothing was checked
  }
  if (words.folder != FolderUse::Extract) return run_images(command, args, items, nullptr);
  extract_folders_plan(folders, items);
  if (!extract_folders_check(folders, items)) return true;
  const ArchiveImagesInUse in_use(folders, items);
  return run_images(command, args, items, &folders);
}

}  // namespace

bool archive_run(CommandHandler handler, const CommandWords& words, const ArgVector* args) {
  if (words.folder == FolderUse::NotTaken) return false;
  const char* word = arg_get(args, first_image_word(words.images));
  if (word == nullptr || !is_directory(word)) return false;
  const bool failed = run_archive(ArchiveCommand{handler, words}, args);
  reset_run_status();
  if (failed) mark_run_failed();
  return true;
}

}  // namespace korlix
