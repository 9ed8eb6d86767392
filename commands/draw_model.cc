/*
 * Gathers what the picture of one disc image shows: its format, files, deleted files, orphans and
 * messages, and for each sector its state and what it holds. The image is opened and checked
 * first, and the outcome decides whether the sectors are gathered at all. The passes over the
 * sectors then share picture.track_sides: the tracks are laid out, the directory is marked, each
 * live file adds its claims, and a last pass turns marks and claims into one kind per sector.
 * Their order matters, since the later passes look up what the earlier ones left there. Meanwhile
 * a sink placed before the run's own copies warnings and error reports into the picture.
 */
#include "commands/draw_model.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/record_sink.h"
#include "base/report.h"
#include "base/settings.h"
#include "check/disc_check.h"
#include "commands/handler_common.h"
#include "dosdir/directory.h"
#include "image/file_sectors.h"
#include "image/track_order.h"

namespace korlix {
namespace {

// Passes every record on to the sink it replaces, and keeps the reader's
// warnings and the reports in the picture: the page tells them beside the
// disc, as the run's output tells them under its "Drawing:" line.
class KeepingSink final : public RecordSink {
 public:
  // sink_install hands back the sink it displaces, which is kept both to forward to and to put
  // back in the destructor. The picture is held by reference, so it must be declared before the
  // sink and outlive it.
  explicit KeepingSink(DiscPicture& picture) : picture_(picture), replaced_(sink_install(this)) {}
  // A copy's destructor would put the old sink back while the original was still meant to be
  // listening.
  KeepingSink(const KeepingSink&) = delete;
  KeepingSink& operator=(const KeepingSink&) = delete;
  ~KeepingSink() override { sink_install(replaced_); }

  void take(const OpenedImage& record) override { pass(record); }
  void take(const ImageAnnounced& record) override { pass(record); }
  void take(const CreatedImage& record) override { pass(record); }
  void take(const ReaderWarning& record) override {
    picture_.warnings.push_back(record);
    pass(record);
  }
  void take(const PieceWarning& record) override { pass(record); }
  void take(const ErrorReport& record) override {
    picture_.errors.push_back(record);
    pass(record);
  }
  void take(const RunEnd& record) override { pass(record); }
  void take(const DirFile& record) override { pass(record); }
  void take(const DirSummary& record) override { pass(record); }
  void take(const MapBegin& record) override { pass(record); }
  void take(const MapRow& record) override { pass(record); }
  void take(const MapEnd& record) override { pass(record); }
  void take(const CompDifference& record) override { pass(record); }
  void take(const CompSectionEnd& record) override { pass(record); }
  void take(const DirectorySectorFinding& record) override { pass(record); }
  void take(const OrphanExtents& record) override { pass(record); }
  void take(const CheckedFile& record) override { pass(record); }
  void take(const CheckSummary& record) override { pass(record); }
  void take(const ExtractStart& record) override { pass(record); }
  void take(const EntryProblem& record) override { pass(record); }
  void take(const ExtractEnd& record) override { pass(record); }
  void take(const ExtractSummary& record) override { pass(record); }
  void take(const ArchiveImage& record) override { pass(record); }
  void take(const ArchiveImageEnd& record) override { pass(record); }
  void take(const ArchiveSummary& record) override { pass(record); }
  void take(const CopyLoss& record) override { pass(record); }
  void take(const PutSkipped& record) override { pass(record); }
  void take(const PutOverwritten& record) override { pass(record); }
  void take(const FilePut& record) override { pass(record); }
  void take(const PutSummary& record) override { pass(record); }
  void take(const ImageMade& record) override { pass(record); }
  void take(const MergeRead& record) override { pass(record); }
  void take(const MergeDuplicate& record) override { pass(record); }
  void take(const MergedSector& record) override { pass(record); }
  void take(const MergeSummary& record) override { pass(record); }
  void take(const MergedFile& record) override { pass(record); }
  void take(const ReadDirectoryOnly& record) override { pass(record); }
  void take(const ReadAgain& record) override { pass(record); }
  void take(const DrawImage& record) override { pass(record); }
  void take(const DrawnImage& record) override { pass(record); }
  void take(const DrawSummary& record) override { pass(record); }

 private:
  // A template, so that each record keeps its own type and the call picks the matching take of the
  // replaced sink.
  template <class Record>
  void pass(const Record& record) {
    // With no sink installed before this one, warnings and reports are still kept in the picture
    // and the other records are dropped.
    if (replaced_ != nullptr) replaced_->take(record);
  }

  DiscPicture& picture_;
  RecordSink* replaced_;
};

constexpr std::int32_t DIRECTORY_SECTORS = DIRECTORY_ENTRIES * DIR_ENTRY_BYTES / SECTOR_BYTES;

// The sector at linear track and id, or null outside the picture's tracks.
PictureSector* sector_at(DiscPicture& picture, TrackSector where) {
  // track_sides is indexed by linear track. A damaged entry can name a block far beyond the disc,
  // so the range is tested before the index is used.
  if (where.track < 0 || where.track >= static_cast<std::int32_t>(picture.track_sides.size())) return nullptr;
  // The sectors lie in recorded order, not by number, so the id has to be searched for and cannot
  // serve as an index.
  for (PictureSector& sector : picture.track_sides[static_cast<std::size_t>(where.track)].sectors) {
    if (sector.sector == where.sector) return &sector;
  }
  return nullptr;
}

// Every track side with its sectors in the order they pass under the head,
// each in the state a read of it by block finds (the sound table first,
// which answers nearly every sector without a lookup).
void lay_out_tracks(DiscPicture& picture, DiscImage& image, const DiscCheck& check) {
  // picture.sides is already 1 or 2 here, so the divisions below never divide by zero. The clamp
  // bounds the number of track sides whatever track count the image gives.
  const std::int32_t linear = std::clamp(picture.tracks * picture.sides, 0, TRACK_SIZE_ENTRIES);
  picture.track_sides.resize(static_cast<std::size_t>(linear));
  for (std::int32_t track = 0; track < linear; ++track) {
    PictureTrack& side = picture.track_sides[static_cast<std::size_t>(track)];
    side.linear = track;
    // Linear tracks alternate between the sides: on a two-sided disc linear track 5 is cylinder 2,
    // side 1, while on a one-sided disc it is cylinder 5, side 0.
    side.cylinder = track / picture.sides;
    side.side = track % picture.sides;
    const auto order = image_track_order(image, track);
    for (std::size_t place = 0; place < order.size(); ++place) {
      PictureSector& sector = side.sectors[place];
      sector.sector = order[place];
      sector.state = sound_sector_at(check.sound, sound_sector_place(track, sector.sector))
                         ? PieceStatus::Sound
                         : file_piece(&image, {track, sector.sector}).status;
    }
  }
}

// The directory's sectors as the loader read them, from the cylinder it
// left loaded: not found or on a side not read whole, or read with an
// error.
void mark_directory(DiscPicture& picture, const DiscImage& image, std::int32_t first_directory_block) {
  for (std::int32_t number = 0; number < DIRECTORY_SECTORS; ++number) {
    PictureSector* sector = sector_at(picture, block_sector(number * SECTOR_BYTES, first_directory_block));
    // A disc with too few tracks to reach the directory has no sector here to mark.
    if (sector == nullptr) continue;
    // This mark is final: decide_holds passes over such a sector, even when a file claims it too.
    sector->holds = SectorHolds::Directory;
    const LoadedSector loaded = image_loaded_sector(image, number);
    sector->state = !loaded.found || !loaded.read_in_full ? PieceStatus::MissingFromImage
                    : loaded.read_error                  ? PieceStatus::ReadError
                                                         : PieceStatus::Sound;
  }
}

void add_claim(DiscPicture& picture, TrackSector where, const SectorClaim& claim) {
  // A claim on a sector outside the picture's tracks is dropped silently, as there is nothing to
  // draw it on.
  if (PictureSector* sector = sector_at(picture, where)) sector->claims.push_back(claim);
}

// The claims of file `file` on the sectors its blocks hold: its bytes
// within its record count, and past them the rest of its last block and
// every block its entries name beyond their records.
void claim_file_sectors(DiscPicture& picture, const DiscCheck& check, FileNumber file) {
  const auto number = static_cast<std::int32_t>(file);
  const FileBlocks list = table_file_blocks(check.lists, file);
  for (std::size_t index = 0; index < list.blocks.size(); ++index) {
    for (std::int32_t part = 0; part < SECTORS_PER_BLOCK; ++part) {
      const std::int32_t offset = static_cast<std::int32_t>(index) * BLOCK_BYTES + part * SECTOR_BYTES;
      // With 512-byte sectors, a file of 640 bytes claims bytes 0-511 in its first sector and
      // 512-639 in its second. The next sector starts at 1024, so it is past the end, and its last
      // byte, 639, then lies before its first: the byte range means something only when past_end
      // is false.
      SectorClaim claim{number, offset >= list.total_bytes, offset,
                        std::min(offset + SECTOR_BYTES, list.total_bytes) - 1};
      add_claim(picture, block_sector(offset, list.blocks[index]), claim);
    }
  }
  // A second walk, over the directory entries themselves, finds the block numbers in slots beyond
  // those each extent uses.
  for (EntryIndex link = dir_nth_file(check.dir, file); link != EntryIndex::None;
       link = dir_next_extent(check.dir, link)) {
    const DirEntry& extent = *dir_entry(check.dir, link);
    for (std::int32_t slot = extent.used_blocks(); slot < DIR_ENTRY_BLOCK_SLOTS; ++slot) {
      // An unused slot holds 0; a block number there is a leftover the
      // file still names.
      const std::int32_t block = extent.block(slot);
      if (block == 0) continue;
      // Such a block has no place in the file's bytes, so every sector of it is claimed as past
      // the end with a byte range of 0-0.
      for (std::int32_t part = 0; part < SECTORS_PER_BLOCK; ++part)
        add_claim(picture, block_sector(part * SECTOR_BYTES, block), SectorClaim{number, true, 0, 0});
    }
  }
}

bool claimed_by_two(const std::vector<SectorClaim>& claims) {
  // Comparing with the first claim is enough: if any two files differ, one of them differs from
  // the first. An empty list gives false without front() being called. Several claims by one file
  // do not count as sharing, but a claim past the end counts as much as any other.
  return std::any_of(claims.begin(), claims.end(), [&](const SectorClaim& claim) { return claim.file != claims.front().file; });
}

// What each sector holds, by the order of precedence of SectorHolds.
void decide_holds(DiscPicture& picture, std::int32_t data_blocks) {
  const std::int32_t system_tracks = RESERVED_TRACKS * picture.sides;
  const std::int32_t data_area_sectors = std::max(data_blocks, 0) * SECTORS_PER_BLOCK;
  for (PictureTrack& side : picture.track_sides) {
    for (PictureSector& sector : side.sectors) {
      // The tests run from the strongest kind to the weakest, and the first that fits wins. The
      // claims stay in the sector's list whichever kind is chosen.
      if (sector.holds == SectorHolds::Directory) continue;
      const std::int32_t in_area = (side.linear - RESERVED_TRACKS) * SECTORS_PER_TRACK + sector.sector;
      // System tracks come before claims, so a sector there stays System even when a file claims
      // it.
      if (side.linear < system_tracks) {
        sector.holds = SectorHolds::System;
      } else if (claimed_by_two(sector.claims)) {
        sector.holds = SectorHolds::Shared;
      } else if (!sector.claims.empty()) {
        // One claim within the file's records is enough to make the sector File. It is PastEnd
        // only when every claim on it lies past the end.
        const bool within = std::any_of(sector.claims.begin(), sector.claims.end(),
                                        [](const SectorClaim& claim) { return !claim.past_end; });
        sector.holds = within ? SectorHolds::File : SectorHolds::PastEnd;
      } else if (in_area >= data_area_sectors) {
        sector.holds = SectorHolds::BeyondDataArea;
      } else {
        sector.holds = SectorHolds::Free;
      }
    }
  }
}

void check_files(DiscPicture& picture, DiscCheck& check) {
  // Fills the table of sound sectors that lay_out_tracks later consults, so the files must be
  // checked before the tracks are laid out.
  disc_check_find_sound_sectors(check);
  for (FileNumber file{0}; file < FileNumber{dir_file_count(check.dir)}; ++file) {
    const DirEntry& first = *dir_entry(check.dir, dir_nth_file(check.dir, file));
    PictureFile drawn;
    drawn.name = entry_record_name(first);
    drawn.user = first.user();
    drawn.read_only = name_read_only(first.key());
    drawn.system = name_system(first.key());
    drawn.bytes = check_file_bytes(check, file);
    drawn.problems = file_problems(check, file);
    // The verdict is worked out from the problems and the size, so both must be set first.
    drawn.verdict = file_verdict(drawn.problems, drawn.bytes);
    // This count has to be complete before draw_model_read asks whether the disc has errors.
    if (drawn.verdict == CheckVerdict::Damaged) ++picture.damaged_files;
    picture.files.push_back(std::move(drawn));
  }
}

void list_deleted(DiscPicture& picture, const Directory* deleted) {
  DirFile file;
  for (FileNumber n{0}; n < FileNumber{dir_file_count(deleted)}; ++n) {
    describe_file(deleted, dir_nth_file(deleted, n), file);
    // push_back stores a copy, so one DirFile can serve for every deleted file.
    picture.deleted.push_back(file);
  }
}

}  // namespace

DiscPicture draw_model_read(const char* path, bool found_in_folder, SectorsWanted sectors) {
  DiscPicture picture;
  picture.path = path;
  picture.found_in_folder = found_in_folder;
  // Installed before the image is opened, so that the reason for a failed opening is kept too.
  // Every return takes it out again.
  const KeepingSink keeping(picture);
  DirectoryPtr live;
  DirectoryPtr deleted;
  DiscImagePtr image;
  // On failure the picture goes back with its path and the kept messages, and without readable
  // being set.
  if (!open_image_both_directories(path, &live, &deleted, &image)) return picture;
  picture.readable = true;
  picture.format = image->format;
  picture.tracks = std::max(image_tracks(*image), 0);
  // The loader reads a side count other than two as one side.
  picture.sides = image_sides(*image) == 2 ? 2 : 1;
  // While the directory's cylinder is loaded.
  picture.directory_sectors = directory_sector_findings(*image);
  // The check is built on the live files alone, so deleted files neither claim sectors nor count
  // as damaged.
  DiscCheck check = disc_check_prepare(live.get(), image.get());
  picture.orphans = check_orphan_extents(check, search_pattern(nullptr));
  check_files(picture, check);
  list_deleted(picture, deleted.get());
  // Asked only after the files are checked, and before the costly work on every sector. A disc
  // without errors still returns its file lists.
  if (sectors == SectorsWanted::OnlyWithErrors && !picture.has_errors()) return picture;
  lay_out_tracks(picture, *image, check);
  // Needs the tracks laid out, because sector_at finds nothing while track_sides is empty.
  mark_directory(picture, *image, check.first_directory_block);
  for (FileNumber file{0}; file < FileNumber{dir_file_count(live.get())}; ++file)
    claim_file_sectors(picture, check, file);
  // Comes last: a claim added after this would no longer change what its sector holds.
  decide_holds(picture, check.data_blocks);
  return picture;
}

DiscPicture draw_model_unreadable_folder(const char* path) {
  DiscPicture picture;
  picture.path = path;
  picture.found_in_folder = true;
  // Must be in place before the report below, or the picture would not keep the reason.
  const KeepingSink keeping(picture);
  report_error("Cannot read folder '%s'", path, ErrorClass::File);
  return picture;
}

}  // namespace korlix
