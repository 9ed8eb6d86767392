// What MERGE finds: each read's copy of every Einstein sector, which reads
// count once, the vote on each sector (check/sector_vote.h), the sectors
// of the new image, and what the new image's files owe to each read. Finds
// only: the findings are records (base/records.h), which merge_command.cc
// hands to the run's sink.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/records.h"
#include "check/disc_check.h"
#include "image/image_copy.h"
#include "check/sector_vote.h"
#include "dosdir/directory.h"
#include "image/disc_image.h"

namespace korlix {

// What one read holds of each Einstein sector of the geometry, place by
// place (linear track x 10 + sector id): its state, its bytes (in the
// read's memory image, which must outlive this) and, for a DSK sector, the
// controller's status registers as recorded.
struct ReadSectors {
  std::int32_t number = 0;  // the read's number, from 1
  std::vector<SectorCopy> copies;
  std::vector<std::uint8_t> status1;
  std::vector<std::uint8_t> status2;
};

// The copies of a memory image's sectors, over `linear_tracks` tracks.
ReadSectors read_sectors(DiscImage* image, std::int32_t number, std::int32_t linear_tracks);

// True when two reads hold the same bytes in every place, and lack and
// mark the same sectors (a sound DSK sector and a RAW dump's sector of the
// same bytes are the same).
bool reads_hold_the_same(const ReadSectors& a, const ReadSectors& b);

// Folds a read that holds the same sectors as `kept` into it: a place that
// either holds sound is sound.
void fold_same_read(ReadSectors& kept, const ReadSectors& same);

// True unless more than a quarter of the places that both reads hold sound
// or unmarked, and that are not one byte repeated in either, differ.
bool reads_of_one_disc(const ReadSectors& a, const ReadSectors& b);

// The merge of the reads that count, in read order.
struct DiscMerge {
  std::int32_t tracks = 0;  // per side
  std::int32_t sides = 1;
  std::vector<SectorVote> votes;    // by place
  std::vector<NewSector> sectors;   // by place: what the new image holds
  std::vector<MergedSector> named;  // the places not sound, in order
  MergeSummary summary;
};

DiscMerge merge_reads(std::span<const ReadSectors> reads, std::int32_t tracks, std::int32_t sides);

// True when read `read` (an index into the reads merged) holds the bytes
// the merge took at `place` as a copy that may be trusted: sound, or
// unmarked where the merge found the sector sound.
bool read_holds_merged(const DiscMerge& merge, const ReadSectors& read, std::int32_t place);

// What the new image's directory says of each file after the merge: the
// check (prepared, its sound sectors found) of the new image's directory,
// and the reads merged. One MergedFile for each file, in file order.
std::vector<MergedFile> merged_files(const DiscCheck& check, const DiscMerge& merge,
                                     std::span<const ReadSectors> reads);

// The files of each read's directory (in read order, then file order)
// whose names the new image's directory does not hold.
std::vector<ReadDirectoryOnly> files_in_read_directories_only(const Directory* merged,
                                                              std::span<const Directory* const> read_dirs,
                                                              std::span<const std::int32_t> read_numbers);

// The tracks that hold a sector that is not sound after the merge, split by
// whether such a sector belongs to a file of the check's directory, the
// directory or the system tracks.
ReadAgain tracks_to_read_again(const DiscCheck& check, const DiscMerge& merge);

// What the new image's directory says after the merge, found on a DSK
// image of the merge, marks and all, whatever the layout of the new image:
// a RAW dump cannot hold the marks, and its files are not whole for that.
struct MergedDirectory {
  std::vector<DirectorySectorFinding> sectors;
  std::vector<OrphanExtents> orphans;
  std::vector<MergedFile> files;
  std::vector<ReadDirectoryOnly> only_in_reads;
  ReadAgain again;
};

// The findings of the directory of `dsk`, the merge made a DSK image, over
// the reads that count (`reads`) and their directories (`read_dirs`, in
// the same order). Empty when the image holds no directory the loader can
// read. Prints nothing.
MergedDirectory merged_directory(const ImageCopy& dsk, const DiscMerge& merge, std::span<const ReadSectors> reads,
                                 std::span<const Directory* const> read_dirs);

}  // namespace korlix
