// What CHECK finds on a disc: directory sectors the loader could not read
// as recorded, extents that belong to no file, and for each file every
// piece the image cannot supply as recorded and every fault of its
// directory entries (blocks shared, misplaced or beyond the disc, extents
// missing or overfull). Finds only: the findings are records
// (base/records.h), which check_command.cc hands to the run's sink.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/file_sectors.h"
#include "dosdir/directory.h"
#include "dosdir/name_key.h"
#include "image/disc_image.h"

namespace korlix {

// The directory sectors of the loaded cylinder that the loader could not
// read, or that the image records as read with an error.
std::vector<DirectorySectorFinding> directory_sector_findings(const DiscImage& image);

// The extents that belong to no file whose names match pattern, in the
// order of their first entries.
std::vector<OrphanExtents> orphan_extents(const Directory* dir, NameKeyView pattern);

// The block lists of every file of a directory (each as dir_block_list
// makes it) in one array, so that a disc's lists cost one allocation
// rather than two for each file.
struct BlockTable {
  std::vector<std::int32_t> blocks;  // every file's list in turn, by file number
  // File f's list is blocks[start[f]] up to blocks[start[f + 1]]; its
  // byte count is total_bytes[f]. Empty when memory ran short.
  std::vector<std::int32_t> start;
  std::vector<std::int32_t> total_bytes;
};
// A file's list in the table: no blocks for a file that dir_block_list
// gives no list (none used, or memory short).
struct FileBlocks {
  std::int32_t total_bytes = 0;
  std::span<const std::int32_t> blocks;  // file order; blocks[offset / 2048] holds byte offset
};
FileBlocks table_file_blocks(const BlockTable& table, FileNumber file);

// The facts every file's check needs, gathered once: the data area, the
// directory's blocks, each file's block list and every claim of a block.
struct DiscCheck {
  const Directory* dir = nullptr;  // the files checked
  // The files whose claims on blocks count: dir itself, or the live files
  // when deleted ones are checked. A shared block's other file is one of
  // them.
  const Directory* claiming = nullptr;
  DiscImage* image = nullptr;
  std::int32_t data_blocks = 0;  // blocks of the data area, as MAP shows them
  std::int32_t first_directory_block = 0;
  std::int32_t last_directory_block = 0;
  BlockTable lists;  // of dir's files
  // For each block of the data area, how many files of `claiming` claim it
  // (each file once), and the last of them in file order (None for a block
  // no file claims): where one file alone claims a block, that file.
  std::vector<std::int32_t> claim_count;  // data_blocks places
  std::vector<FileNumber> last_claim;     // data_blocks places
  bool shared_blocks = false;             // some block has two claimants
  // The entries of dir that no extent chain reaches, in entry order.
  std::vector<EntryIndex> unchained;
  // The image's sound sectors, once disc_check_find_sound_sectors has found
  // them: a piece there needs no lookup. Until then none is sound, and every
  // piece is looked up.
  SoundSectors sound;
  // With them, for the live files checked against each other: each block of
  // the data area outside the directory that one file alone claims and
  // whose every sector is sound, with that file; None for every other
  // block. Such a block has nothing to say of that file. Empty until then.
  std::vector<FileNumber> clean_blocks;
  // With them, for the live files: no file of the check has a problem (see
  // find_every_file_clean in the source), and then clean_blocks stays empty,
  // since no file asks it. False until then.
  bool every_file_clean = false;
};

// The extents that orphan_extents finds in the check's directory, found
// among the entries that no chain reaches: none to look at on a sound disc.
std::vector<OrphanExtents> check_orphan_extents(const DiscCheck& check, NameKeyView pattern);

// The check of the live files of `dir`, each against the others.
DiscCheck disc_check_prepare(const Directory* dir, DiscImage* image);

// The check of the deleted files of `deleted`, each as CHECK would check it
// if it alone were live beside the live files of `live`: a block that a live
// file claims is shared, one that only other deleted files name is not (none
// of them has a claim on it), and an extent is missing when a later deleted
// extent of the name is there.
DiscCheck disc_check_prepare_deleted(const Directory* deleted, const Directory* live, DiscImage* image);

// The bytes of file number `file` of the check's directory, as
// dir_file_bytes counts them: its records, read from the block lists that
// counted them already where the table holds them.
std::int32_t check_file_bytes(const DiscCheck& check, FileNumber file);

// Finds the image's sound sectors for the checks of every piece that
// file_problems makes; what it finds is the same either way, only sooner.
void disc_check_find_sound_sectors(DiscCheck& check);

// Every problem of file number `file`, in file order (by the first byte it
// affects). None for a sound file.
std::vector<FileProblem> file_problems(const DiscCheck& check, FileNumber file);
// The same into `problems`, in place of what it held: its room is kept, so
// that a check of file after file allocates only for the file with the
// most problems.
void file_problems_into(const DiscCheck& check, FileNumber file, std::vector<FileProblem>& problems);

// What CHECK calls a file with these problems and bytes: damaged when it
// has a problem, else empty when it has no bytes, else OK.
CheckVerdict file_verdict(const std::vector<FileProblem>& problems, std::int32_t bytes);

// Where GET reads each 512-byte piece of file number `file`, in file
// order: the pieces its block list covers.
std::vector<TrackSector> file_piece_places(const DiscCheck& check, FileNumber file);

// The problems of the file's entries alone (its extents and its blocks),
// exactly those of file_problems and in its order, without the pieces: GET
// and DELGET find those as they read them.
std::vector<FileProblem> file_entry_problems(const DiscCheck& check, FileNumber file);

}  // namespace korlix
