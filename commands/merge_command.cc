// MERGE: several reads of one worn disc into one image that holds every
// sector any read got right, and which files that saved.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/record_sink.h"
#include "base/report.h"
#include "commands/commands.h"
#include "check/disc_merge.h"
#include "commands/handler_common.h"
#include "image/image_copy.h"
#include "dosdir/new_image.h"
#include "fileio/platform.h"

namespace korlix {
namespace {

constexpr CommandText MERGE_TEXT = {
    "<image1> <image2> [<image3> ...] <new image>\n",
    "Merges two to sixteen reads of one Einstein disc into a new image that holds,\n"
    "sector by sector, the best copy any read holds.\n"
    "\n"
    "   <image1> ...   Einstein disc image files, each a read of the same disc\n"
    "   <new image>    Einstein disc image file to be made\n"
    "\n"
    "A sector read without error in a DSK read is taken as it is, unless another\n"
    "such read holds other bytes (contested). A RAW dump says nothing of how its\n"
    "sectors were read: where no DSK read holds a sector sound, the sector is\n"
    "sound when two reads hold the same bytes and no RAW read differs; otherwise\n"
    "it is unconfirmed, or a read error when only sectors recorded with a read\n"
    "error hold it. Each sector that is not sound is named, and goes into a DSK image\n"
    "marked as a read error (a RAW dump cannot hold the mark and is made without\n"
    "it). Then each file of the new image is named whole, empty or DAMAGED with\n"
    "the reads it was whole in, and last the tracks worth reading again.\n"
    "\n"
    "The new image is a RAW dump when its name ends in .IMG or .RAW, an extended\n"
    ".DSK image otherwise (a RAW dump with -raw, which a .DSK name refuses). The\n"
    "reads are never written, nor is an existing file. The exit status is 0 when\n"
    "every sector of the new image is sound, and 2 otherwise.\n"
    "\n"
    "Examples:\n"
    "  KORLIX MERGE read1.dsk read2.dsk read3.img best.dsk\n",
};

constexpr std::int32_t FIRST_READ_WORD = 1;

// One read of the run, opened whole, with its directory.
struct OpenedRead {
  const char* path = nullptr;
  DiscImagePtr image;
  DirectoryPtr dir;
  ReadSectors sectors;
  std::int32_t same_as = 0;  // the earlier read it counts once as; 0 when it counts
};

// The words of a run: the reads, then the new image. False after the
// report of the first word missing.
bool merge_words(const ArgVector* args, std::vector<const char*>* reads, const char** new_path) {
  const std::int32_t words = arg_count(args) - 1;
  const char* missing = words < 1   ? "No disc image name supplied"
                        : words < 2 ? "No second disc image name supplied"
                        : words < 3 ? "No new disc image name supplied"
                                    : nullptr;
  if (missing != nullptr) {
    report_error(missing, nullptr, ErrorClass::Syntax);
    return false;
  }
  for (std::int32_t word = FIRST_READ_WORD; word < words; ++word) reads->push_back(arg_get(args, word));
  *new_path = arg_get(args, words);
  return true;
}

// Reports a message that names two paths, which report_error's one "%s"
// cannot; the paths are data, never read as a format.
void report_two(const char* before, const char* first, const char* between, const char* second,
                const char* after) {
  std::string message = before;
  message += first;
  message += between;
  message += second;
  message += after;
  report_error("%s", message.c_str(), ErrorClass::File);
}

// False after "Disc image '%s' is named twice" for the later naming of a
// file that an earlier word names too, however spelled.
bool reads_named_once(const std::vector<const char*>& paths) {
  std::vector<std::pair<bool, FileIdentity>> identities;
  for (const char* path : paths) {
    FileIdentity identity;
    const bool known = platform_file_identity(path, &identity);
    for (const auto& [earlier_known, earlier] : identities) {
      if (known && earlier_known && earlier == identity) {
        report_error("Disc image '%s' is named twice", path, ErrorClass::Syntax);
        return false;
      }
    }
    identities.emplace_back(known, identity);
  }
  return true;
}

// Opens each read and loads its directory, telling what is found of each
// as it goes: its line, the reader's warnings, its tracks that hold other
// sectors, and whether it holds an earlier read's sectors. False after the
// reader's report.
bool open_reads(const std::vector<const char*>& paths, std::vector<OpenedRead>& reads) {
  for (std::size_t index = 0; index < paths.size(); ++index) {
    const auto number = static_cast<std::int32_t>(index + 1);
    sink_put(MergeRead{number, paths[index]});
    OpenedRead read;
    read.path = paths[index];
    read.image.reset(image_open(read.path, true));
    if (!read.image) return false;
    read.dir.reset(dir_load(read.image.get(), false));
    if (!read.dir) return false;
    const DiscImage& image = *read.image;
    const std::int32_t linear = image_tracks(image) * image_sides(image);
    for (std::int32_t track = 0; track < linear; ++track) {
      if (track_holds_foreign_sectors(image, track))
        sink_put(CopyLoss{CopyLossKind::ForeignSectors, {track, 0}, PieceStatus::Sound});
    }
    read.sectors = read_sectors(read.image.get(), number, std::min(linear, TRACK_SIZE_ENTRIES));
    for (OpenedRead& earlier : reads) {
      if (earlier.same_as != 0 || image_tracks(*earlier.image) != image_tracks(image) ||
          image_sides(*earlier.image) != image_sides(image) ||
          !reads_hold_the_same(earlier.sectors, read.sectors))
        continue;
      read.same_as = earlier.sectors.number;
      fold_same_read(earlier.sectors, read.sectors);
      sink_put(MergeDuplicate{number, read.same_as});
      break;
    }
    reads.push_back(std::move(read));
  }
  return true;
}

// The refusals that need every read open, in their order: a geometry that
// is not the first read's, one the new image cannot hold, two reads that
// are not of one disc.
bool reads_can_merge(const std::vector<OpenedRead>& reads, ImageFormat layout) {
  const DiscImage& first = *reads.front().image;
  for (const OpenedRead& read : reads) {
    if (image_tracks(*read.image) == image_tracks(first) && image_sides(*read.image) == image_sides(first))
      continue;
    report_two("Disc image '", read.path, "' does not have the geometry of '", reads.front().path, "'");
    return false;
  }
  if (!new_image_holds(layout, first, reads.front().path)) return false;
  for (std::size_t a = 0; a < reads.size(); ++a) {
    for (std::size_t b = a + 1; b < reads.size(); ++b) {
      if (reads[a].same_as != 0 || reads[b].same_as != 0) continue;
      if (reads_of_one_disc(reads[a].sectors, reads[b].sectors)) continue;
      report_two("Disc images '", reads[a].path, "' and '", reads[b].path,
                 "' do not look like reads of one disc");
      return false;
    }
  }
  return true;
}

void put_merged_directory(const MergedDirectory& found) {
  for (const DirectorySectorFinding& finding : found.sectors) sink_put(finding);
  for (const OrphanExtents& orphan : found.orphans) sink_put(orphan);
  for (const MergedFile& file : found.files) sink_put(file);
  for (const ReadDirectoryOnly& only : found.only_in_reads) sink_put(only);
  sink_put(found.again);
}

void merge_discs(ArgVector* args) {
  std::vector<const char*> paths;
  const char* new_path = nullptr;
  if (!merge_words(args, &paths, &new_path)) return;
  ImageFormat layout = ImageFormat::Dsk;
  if (!new_image_layout_agrees(new_path) || !new_image_name(new_path, &layout)) return;
  if (!reads_named_once(paths)) return;
  std::vector<OpenedRead> reads;
  if (!open_reads(paths, reads) || !reads_can_merge(reads, layout)) return;

  std::vector<ReadSectors> counted;
  for (const OpenedRead& read : reads) {
    if (read.same_as == 0) counted.push_back(read.sectors);
  }
  const DiscImage& first = *reads.front().image;
  const DiscMerge merge = merge_reads(counted, image_tracks(first), image_sides(first));
  ImageCopy dsk = copy_from_sectors(ImageFormat::Dsk, merge.tracks, merge.sides, merge.sectors);
  std::vector<const Directory*> counted_dirs;
  for (const OpenedRead& read : reads) {
    if (read.same_as == 0) counted_dirs.push_back(read.dir.get());
  }
  const MergedDirectory found = merged_directory(dsk, merge, counted, counted_dirs);
  ImageCopy copy = layout == ImageFormat::Dsk
                       ? std::move(dsk)
                       : copy_from_sectors(layout, merge.tracks, merge.sides, merge.sectors);
  // A RAW dump cannot say that a sector is not to be trusted, nor that it
  // is missing: each such sector is a loss, named once, by its line.
  if (layout == ImageFormat::Raw) {
    for (const MergedSector& named : merge.named) {
      const bool missing = named.outcome == MergeOutcome::Missing;
      copy.losses.push_back({CopyLossKind::Piece, named.where,
                             missing ? PieceStatus::MissingFromImage : PieceStatus::ReadError});
    }
  }
  DiscImagePtr image = new_image_start(copy, new_path);
  if (!image) return;
  for (const MergedSector& named : merge.named) sink_put(named);
  sink_put(merge.summary);
  if (!merge.named.empty()) mark_run_failed();
  if (!new_image_complete(image.get(), std::move(copy), new_path, nullptr)) return;
  put_merged_directory(found);
  new_image_made(copy, new_path);
}

}  // namespace

void cmd_merge(ArgVector* args, CommandMode mode) {
  if (!answer_help_mode(MERGE_TEXT, mode)) merge_discs(args);
}

}  // namespace korlix
