#include "check/disc_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "base/settings.h"
#include "image/image_format.h"

namespace korlix {
namespace {

// The directory's 64 entries fill the first four sectors of its cylinder.
constexpr std::int32_t DIRECTORY_SECTORS = DIRECTORY_ENTRIES * DIR_ENTRY_BYTES / SECTOR_BYTES;

// The loader reads the directory from side 0 of cylinder RESERVED_TRACKS:
// linear track 2 of a one-sided disc, 4 of a two-sided one (it reads any
// other side count as one side). Blocks count sectors from the first track
// after the system tracks, so these are the blocks whose sectors hold it:
// block 0 on one side, block 5 on two.
void find_directory_blocks(DiscCheck& check) {
  const std::int32_t sides = image_sides(*check.image) == 2 ? 2 : 1;
  const std::int32_t first_sector = (RESERVED_TRACKS * sides - RESERVED_TRACKS) * SECTORS_PER_TRACK;
  check.first_directory_block = first_sector / SECTORS_PER_BLOCK;
  check.last_directory_block = (first_sector + DIRECTORY_SECTORS - 1) / SECTORS_PER_BLOCK;
}

// The bytes of a file that its block list covers: all of them, as the
// directory makes its lists; like GET, never a block past the list.
std::int32_t covered_bytes(const FileBlocks& list) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(
      list.total_bytes, std::int64_t{BLOCK_BYTES} * static_cast<std::int64_t>(list.blocks.size())));
}

// The blocks that hold a byte below covered_bytes, as block_at finds them:
// the list's first ones, a block for each 2048 bytes begun.
std::span<const std::int32_t> covered_blocks(const FileBlocks& list) {
  const std::int32_t covered = std::max(covered_bytes(list), 0);
  return list.blocks.first(static_cast<std::size_t>((covered + BLOCK_BYTES - 1) / BLOCK_BYTES));
}

// The block that holds byte `offset` of a file: blocks[offset / 2048], as
// GET reads it. Callers stay below covered_bytes.
std::int32_t block_at(const FileBlocks& list, std::int32_t offset) {
  return list.blocks[static_cast<std::size_t>(offset / BLOCK_BYTES)];
}

// The block list of every file of `dir`, by file number, into `table`.
// Should memory run short the table is left empty, and no file has a list,
// as dir_block_list gives none then.
void fill_block_lists(const Directory* dir, BlockTable& table) {
  table.blocks.clear();
  table.start.clear();
  table.total_bytes.clear();
  const auto files = static_cast<std::size_t>(std::max(dir_file_count(dir), 0));
  try {
    table.start.reserve(files + 1);
    table.total_bytes.reserve(files);
    // Most files fill few extents; the array grows for any that fill more.
    table.blocks.reserve(static_cast<std::size_t>(std::max(dir->entry_count, 0)) * DIR_ENTRY_BLOCK_SLOTS);
    table.start.push_back(0);
    for (FileNumber file{0}; file < FileNumber{dir_file_count(dir)}; ++file) {
      table.total_bytes.push_back(dir_append_blocks(dir, dir_nth_file(dir, file), table.blocks));
      table.start.push_back(static_cast<std::int32_t>(table.blocks.size()));
    }
  } catch (const std::bad_alloc&) {
    table.blocks.clear();
    table.start.clear();
    table.total_bytes.clear();
  }
}

BlockTable block_lists(const Directory* dir) {
  BlockTable table;
  fill_block_lists(dir, table);
  return table;
}

// Calls claim(block, before) for every block of the data area that a file
// of `lists` claims within its byte count (as the owner map counts
// claims), in file order, each file once for a block. `last_claim` (one
// place per block, None at first) holds the last file that claimed each
// block, this one once claim is called; `before` is the one it held before.
template <class Claim>
void for_each_claim(const BlockTable& lists, std::vector<FileNumber>& last_claim, Claim claim) {
  const auto data_blocks = static_cast<std::uint32_t>(last_claim.size());
  for (std::size_t file = 0; file < lists.total_bytes.size(); ++file) {
    const FileBlocks list = table_file_blocks(lists, static_cast<FileNumber>(file));
    for (const std::int32_t block : covered_blocks(list)) {
      // A negative block, read unsigned, is beyond the data area too.
      if (static_cast<std::uint32_t>(block) >= data_blocks) continue;
      FileNumber& last = last_claim[static_cast<std::size_t>(block)];
      if (last == static_cast<FileNumber>(file)) continue;
      const FileNumber before = last;
      last = static_cast<FileNumber>(file);
      claim(static_cast<std::size_t>(block), before);
    }
  }
}

// How many files of `lists` (the claiming files) claim each block of the
// data area, and the last of them, in one walk of the lists; and whether
// any block has two.
void find_claimants(DiscCheck& check, const BlockTable& lists) {
  const auto blocks = static_cast<std::size_t>(check.data_blocks);
  check.last_claim.assign(blocks, FileNumber::None);
  check.claim_count.assign(blocks, 0);
  bool shared = false;
  for_each_claim(lists, check.last_claim, [&](std::size_t block, FileNumber before) {
    ++check.claim_count[block];
    shared |= before != FileNumber::None;
  });
  check.shared_blocks = shared;
}

// The files of the claiming directory that claim `block` of the data area,
// in file order: its last claimant, or where it has more than one, each
// claimant as a walk of the claiming files' lists finds them (few discs
// have such a block).
std::vector<FileNumber> block_claimants(const DiscCheck& check, std::int32_t block) {
  const auto place = static_cast<std::size_t>(block);
  if (check.claim_count[place] == 0) return {};
  if (check.claim_count[place] == 1) return {check.last_claim[place]};
  const BlockTable claiming_lists = check.claiming == check.dir ? BlockTable{} : block_lists(check.claiming);
  std::vector<FileNumber> last_claim(check.last_claim.size(), FileNumber::None);
  std::vector<FileNumber> claimants;
  for_each_claim(check.claiming == check.dir ? check.lists : claiming_lists, last_claim,
                 [&](std::size_t claimed, FileNumber) {
                   if (claimed == place) claimants.push_back(last_claim[claimed]);
                 });
  return claimants;
}

// The entries of extent 1 or more that no chain from an extent 0 entry
// reaches, in entry order, into check.unchained. Every entry of a name and
// extent number chains to the lowest entry of the name and the next extent
// number, so all the chains of a name stop at the same gap, and an entry of
// the name beyond that gap is one of these.
void find_unchained_entries(DiscCheck& check) {
  const Directory* dir = check.dir;
  std::vector<std::uint8_t> chained(static_cast<std::size_t>(std::max(dir->entry_count, 0)), 0);
  for (FileNumber file{0}; file < FileNumber{dir_file_count(dir)}; ++file) {
    for (EntryIndex link = dir_nth_file(dir, file);
         link != EntryIndex::None && chained[static_cast<std::size_t>(link)] == 0;
         link = dir_next_extent(dir, link)) {
      chained[static_cast<std::size_t>(link)] = 1;
    }
  }
  check.unchained.clear();
  for (EntryIndex index{0}; index < EntryIndex{dir->entry_count}; ++index) {
    if (chained[static_cast<std::size_t>(index)] == 0) check.unchained.push_back(index);
  }
}

// The problems of one block of a file: where it lies, or who else claims it.
// A block in the directory or beyond the disc is that first of all: whether
// another entry names it too says nothing more of the file's bytes.
void add_block_problems(const DiscCheck& check, FileNumber file, std::int32_t block, FileProblem problem,
                        std::vector<FileProblem>& problems) {
  problem.block = block;
  if (block >= check.first_directory_block && block <= check.last_directory_block) {
    problem.kind = FileProblemKind::DirectoryBlock;
    problems.push_back(problem);
  } else if (block >= check.data_blocks) {
    problem.kind = FileProblemKind::BeyondDataArea;
    problems.push_back(problem);
  } else {
    // Checked against each other, the file is one of its block's claimants;
    // a deleted file is none.
    const bool own_claim = check.claiming == check.dir;
    if (check.claim_count[static_cast<std::size_t>(block)] <= (own_claim ? 1 : 0)) return;
    problem.kind = FileProblemKind::SharedBlock;
    for (const FileNumber other : block_claimants(check, block)) {
      if (own_claim && other == file) continue;
      problem.other = entry_record_name(*dir_entry(check.claiming, dir_nth_file(check.claiming, other)));
      problems.push_back(problem);
    }
  }
}

// The pieces of the block at `offset` that GET could not read as recorded,
// found by the test GET itself applies.
// The pieces of a block are consecutive sectors of the data area, which
// runs along the linear tracks as the table of sound sectors does, so its
// pieces are consecutive places of the table from that of its first piece.
void add_piece_problems(const DiscCheck& check, const FileBlocks& list, std::int32_t offset,
                        std::vector<FileProblem>& problems) {
  const std::int32_t block_end = std::min(offset + BLOCK_BYTES, covered_bytes(list));
  const std::int32_t block = block_at(list, offset);
  const TrackSector first = block_sector(offset, block);
  std::int32_t place = sound_sector_place(first.track, first.sector);
  for (std::int32_t piece = offset; piece < block_end; piece += SECTOR_BYTES, ++place) {
    if (sound_sector_at(check.sound, place)) continue;
    const TrackSector where = block_sector(piece, block);
    const PieceStatus status = file_piece(check.image, where).status;
    if (status == PieceStatus::Sound) continue;
    FileProblem problem{FileProblemKind::UnsoundPiece};
    problem.first_byte = piece;
    problem.last_byte = std::min(piece + SECTOR_BYTES, list.total_bytes) - 1;
    problem.where = where;
    problem.piece = status;
    problems.push_back(problem);
  }
}

// True when the block is one of the clean blocks and `file` is the one
// that claims it: neither the block nor any piece of it has a problem.
bool clean_block_of(const DiscCheck& check, FileNumber file, std::int32_t block) {
  return block >= 0 && static_cast<std::size_t>(block) < check.clean_blocks.size() &&
         check.clean_blocks[static_cast<std::size_t>(block)] == file;
}

// The problems of each block of the file, and with `with_pieces` those of
// the pieces of each block as well.
void add_data_problems(const DiscCheck& check, FileNumber file, bool with_pieces,
                       std::vector<FileProblem>& problems) {
  const FileBlocks list = table_file_blocks(check.lists, file);
  const std::int32_t covered = covered_bytes(list);
  // Where every block that holds the file's bytes is clean, as in nearly
  // every file, one pass over them tells that nothing is to be said.
  const std::span<const std::int32_t> held = covered_blocks(list);
  if (with_pieces &&
      std::all_of(held.begin(), held.end(), [&](std::int32_t block) { return clean_block_of(check, file, block); }))
    return;
  // The block of each offset is the next of the list (block_at's), taken
  // in step with it.
  std::size_t slot = 0;
  for (std::int32_t offset = 0; offset < covered; offset += BLOCK_BYTES, ++slot) {
    const std::int32_t block = list.blocks[slot];
    if (with_pieces && clean_block_of(check, file, block)) continue;
    FileProblem block_problem{FileProblemKind::SharedBlock};
    block_problem.first_byte = offset;
    block_problem.last_byte = std::min(offset + BLOCK_BYTES, list.total_bytes) - 1;
    add_block_problems(check, file, block, block_problem, problems);
    if (with_pieces) add_piece_problems(check, list, offset, problems);
  }
}

// The place in the table of sound sectors of the data area's first sector.
std::int32_t data_area_first_place() {
  const TrackSector first = block_sector(0, 0);
  return sound_sector_place(first.track, first.sector);
}

// How many blocks of the data area have all their sectors within the
// table's places. Blocks follow one another along the data area as their
// sectors do along the places, so those blocks come first.
std::int32_t blocks_within_table(const DiscCheck& check) {
  return std::clamp((check.sound.places - data_area_first_place()) / SECTORS_PER_BLOCK, 0, check.data_blocks);
}

// The blocks of the data area outside the directory that one file alone
// claims, with all their sectors sound, each with that file; no block past
// those within the table is clean. Into check.clean_blocks.
void find_clean_blocks(DiscCheck& check) {
  std::vector<FileNumber>& clean = check.clean_blocks;
  const std::int32_t first_place = data_area_first_place();
  const std::int32_t within = blocks_within_table(check);
  // Where every sector is sound and no block has two claimants, as on
  // nearly every disc, each block within reach is clean for the one file
  // that claims it, if any: the claims are the clean blocks.
  if (check.sound.every_place_sound && !check.shared_blocks) {
    clean.assign(check.last_claim.begin(), check.last_claim.begin() + within);
    clean.resize(static_cast<std::size_t>(check.data_blocks), FileNumber::None);
    for (std::int32_t block = check.first_directory_block; block <= check.last_directory_block && block < within; ++block)
      clean[static_cast<std::size_t>(block)] = FileNumber::None;
    return;
  }
  clean.assign(static_cast<std::size_t>(check.data_blocks), FileNumber::None);
  const std::span<const bool> places =
      std::span<const bool>(check.sound.sound).subspan(static_cast<std::size_t>(first_place));
  for (std::int32_t block = 0; block < within; ++block) {
    if (block >= check.first_directory_block && block <= check.last_directory_block) continue;
    if (check.claim_count[static_cast<std::size_t>(block)] != 1) continue;
    const std::span<const bool> sectors =
        places.subspan(static_cast<std::size_t>(block) * SECTORS_PER_BLOCK, SECTORS_PER_BLOCK);
    if (std::all_of(sectors.begin(), sectors.end(), [](bool sound) { return sound; }))
      clean[static_cast<std::size_t>(block)] = check.last_claim[static_cast<std::size_t>(block)];
  }
}

// True when no live file of the check has a problem, as on nearly every
// disc, told in one pass over the whole directory instead of file by file:
// every place is sound and no block has two claimants (so the clean blocks
// are the claims), no entry is left off the chains (so no extent is
// missing), no entry of a chain records more than its blocks hold, and every
// block of every list lies in the part of the data area whose sectors the
// table holds, outside the directory. Each block a file's bytes reach is
// then a clean block of that file. Blocks of a list past the file's bytes
// are held to the same test, which only makes it the stricter.
bool find_every_file_clean(const DiscCheck& check) {
  if (!check.sound.every_place_sound || check.shared_blocks || !check.unchained.empty()) return false;
  const auto within_blocks = static_cast<std::uint32_t>(blocks_within_table(check));
  const auto directory_start = static_cast<std::uint32_t>(check.first_directory_block);
  const auto directory_blocks = static_cast<std::uint32_t>(check.last_directory_block - check.first_directory_block);
  bool off_the_clean_area = false;
  // Read unsigned, a negative block lies beyond the clean blocks, and a
  // block below the directory's first, less that first, wraps round far
  // past the directory's blocks.
  for (const std::int32_t block : check.lists.blocks) {
    const auto number = static_cast<std::uint32_t>(block);
    off_the_clean_area |= number >= within_blocks || number - directory_start <= directory_blocks;
  }
  if (off_the_clean_area) return false;
  for (EntryIndex index{0}; index < EntryIndex{check.dir->entry_count}; ++index) {
    if (dir_entry(check.dir, index)->rc() > MAX_EXTENT_RECORDS) return false;
  }
  return true;
}

// The lowest extent number above `after`, the last extent of a chain,
// among the entries named as `key`, or -1. Such an entry is one that no
// chain reaches, so only those are looked at: none on a sound disc.
std::int32_t next_extent_present(const DiscCheck& check, NameKeyView key, std::int32_t after) {
  std::int32_t lowest = -1;
  for (const EntryIndex index : check.unchained) {
    const DirEntry* entry = dir_entry(check.dir, index);
    if (entry->ex() > after && name_equal(entry->key(), key) && (lowest < 0 || entry->ex() < lowest)) {
      lowest = entry->ex();
    }
  }
  return lowest;
}

// Walks the file's extent chain: each entry whose rc claims more than its
// eight blocks, at the first byte of its extent, and a gap after which
// later extents of the name are never read, at the end of the file.
void add_extent_problems(const DiscCheck& check, EntryIndex first, std::vector<FileProblem>& problems) {
  std::int32_t extent_start = 0;
  std::int32_t last_extent = 0;
  for (EntryIndex link = first; link != EntryIndex::None; link = dir_next_extent(check.dir, link)) {
    const DirEntry& entry = *dir_entry(check.dir, link);
    if (entry.rc() > MAX_EXTENT_RECORDS) {
      FileProblem problem{FileProblemKind::OverfullExtent};
      problem.first_byte = extent_start;
      problem.extent = entry.ex();
      problem.value = entry.rc();
      problems.push_back(problem);
    }
    extent_start += entry.records() * RECORD_BYTES;
    last_extent = entry.ex();
  }
  const std::int32_t next = next_extent_present(check, dir_entry(check.dir, first)->key(), last_extent);
  if (next < 0) return;
  FileProblem problem{FileProblemKind::MissingExtent};
  problem.first_byte = extent_start;
  problem.extent = last_extent + 1;
  problem.value = next;
  problems.push_back(problem);
}

// Lines about the same bytes read best from the entry down to the sector:
// the extent, then its block, then the block's pieces.
std::int32_t problem_rank(FileProblemKind kind) {
  switch (kind) {
    case FileProblemKind::OverfullExtent:
    case FileProblemKind::MissingExtent: return 0;
    case FileProblemKind::DirectoryBlock:
    case FileProblemKind::BeyondDataArea:
    case FileProblemKind::SharedBlock: return 1;
    case FileProblemKind::UnsoundPiece: return 2;
  }
  return 2;
}

// A check of the files of `dir` against those of `claiming`, all but the
// claims themselves, into `check`. No sector is sound and no block clean
// until disc_check_find_sound_sectors.
void fill_without_claims(DiscCheck& check, const Directory* dir, const Directory* claiming,
                         DiscImage* image) {
  check.dir = dir;
  check.claiming = claiming;
  check.image = image;
  // The data area as MAP shows it: blocks at or beyond it lie off the disc.
  check.data_blocks = std::max(dir->data_blocks, 0);  // a damaged header can make it negative
  find_directory_blocks(check);
  fill_block_lists(dir, check.lists);
  find_unchained_entries(check);
  check.sound.places = 0;
  check.sound.every_place_sound = false;
  check.clean_blocks.clear();
  check.every_file_clean = false;
}

// Whether problem `a` comes before `b` in file order: by the first byte
// each affects, and at the same byte by problem_rank.
bool in_file_order(const FileProblem& a, const FileProblem& b) {
  if (a.first_byte != b.first_byte) return a.first_byte < b.first_byte;
  return problem_rank(a.kind) < problem_rank(b.kind);
}

// The file's problems in file order, those of its pieces with
// `with_pieces`, into `problems` in place of what it held. Each walk finds
// its own in file order already: the chain's extents start at bytes that
// only grow, and the missing extent is told where the chain ends; the
// blocks come in the order of their bytes, each block's own problems at
// its first byte before its pieces, which lie within it. So the two runs
// are merged, and only a file with problems of both kinds needs it; the
// merge is stable, so that problems at the same byte and of the same rank
// keep the order they were found in.
void sorted_problems(const DiscCheck& check, FileNumber file, bool with_pieces, std::vector<FileProblem>& problems) {
  problems.clear();
  if (check.every_file_clean) return;
  const EntryIndex first = dir_nth_file(check.dir, file);
  if (first == EntryIndex::None) return;
  add_extent_problems(check, first, problems);
  const auto extent_problems = static_cast<std::ptrdiff_t>(problems.size());
  add_data_problems(check, file, with_pieces, problems);
  if (extent_problems == 0 || extent_problems == static_cast<std::ptrdiff_t>(problems.size())) return;
  std::inplace_merge(problems.begin(), problems.begin() + extent_problems, problems.end(), in_file_order);
}

// The entry at `index`, when it is an extent of a name matching pattern
// that has no extent 0 entry, into its name's place of `orphans` (made when
// it is the name's first), in the order the names come.
void add_orphan_extent(const Directory* dir, EntryIndex index, NameKeyView pattern,
                       std::vector<OrphanExtents>& orphans) {
  const DirEntry* entry = dir_entry(dir, index);
  if (entry->ex() == 0 || !name_match(pattern, entry->key())) return;
  if (dir_find_same_name(dir, entry->key()) != EntryIndex::None) return;
  auto same_name = std::find_if(orphans.begin(), orphans.end(), [&](const OrphanExtents& orphan) {
    return name_equal(orphan.name, entry->key());
  });
  if (same_name == orphans.end())
    same_name = orphans.insert(orphans.end(), OrphanExtents{entry_record_name(*entry), {}});
  same_name->extents.push_back(entry->ex());
}

// Each name's extents in ascending order, each once.
void sort_orphan_extents(std::vector<OrphanExtents>& orphans) {
  for (OrphanExtents& orphan : orphans) {
    std::sort(orphan.extents.begin(), orphan.extents.end());
    orphan.extents.erase(std::unique(orphan.extents.begin(), orphan.extents.end()), orphan.extents.end());
  }
}

}  // namespace

FileBlocks table_file_blocks(const BlockTable& table, FileNumber file) {
  const auto place = static_cast<std::size_t>(file);
  if (file < FileNumber{0} || place >= table.total_bytes.size()) return {};
  const auto first = static_cast<std::size_t>(table.start[place]);
  const auto end = static_cast<std::size_t>(table.start[place + 1]);
  return {table.total_bytes[place], std::span<const std::int32_t>(table.blocks).subspan(first, end - first)};
}

std::int32_t check_file_bytes(const DiscCheck& check, FileNumber file) {
  const auto place = static_cast<std::size_t>(file);
  if (file >= FileNumber{0} && place < check.lists.total_bytes.size()) return check.lists.total_bytes[place];
  return dir_file_bytes(check.dir, dir_nth_file(check.dir, file));
}

std::vector<DirectorySectorFinding> directory_sector_findings(const DiscImage& image) {
  std::vector<DirectorySectorFinding> findings;
  for (std::int32_t sector = 0; sector < DIRECTORY_SECTORS; ++sector) {
    const LoadedSector loaded = image_loaded_sector(image, sector);
    const bool unreadable = !loaded.found || !loaded.read_in_full;
    if (unreadable || loaded.read_error) findings.push_back({sector, {RESERVED_TRACKS, sector}, unreadable});
  }
  return findings;
}

std::vector<OrphanExtents> orphan_extents(const Directory* dir, NameKeyView pattern) {
  std::vector<OrphanExtents> orphans;
  for (EntryIndex index{0}; dir_entry(dir, index) != nullptr; ++index) add_orphan_extent(dir, index, pattern, orphans);
  sort_orphan_extents(orphans);
  return orphans;
}

// An extent of a name without an extent 0 entry is reached by no chain,
// since every chain starts at an extent 0 entry and keeps to its name: only
// the unchained entries can be such extents, and they are in entry order.
std::vector<OrphanExtents> check_orphan_extents(const DiscCheck& check, NameKeyView pattern) {
  std::vector<OrphanExtents> orphans;
  for (const EntryIndex index : check.unchained) add_orphan_extent(check.dir, index, pattern, orphans);
  sort_orphan_extents(orphans);
  return orphans;
}

DiscCheck disc_check_prepare(const Directory* dir, DiscImage* image) {
  DiscCheck check;
  fill_without_claims(check, dir, dir, image);
  find_claimants(check, check.lists);
  return check;
}

// The deleted directory holds every deleted entry, so its chains, and the
// extents that a chain leaves out, are those of the deleted files; only the
// claims come from the live directory.
DiscCheck disc_check_prepare_deleted(const Directory* deleted, const Directory* live, DiscImage* image) {
  DiscCheck check;
  fill_without_claims(check, deleted, live, image);
  find_claimants(check, block_lists(live));
  return check;
}

void disc_check_find_sound_sectors(DiscCheck& check) {
  if (check.image == nullptr) return;
  image_find_sound_sectors(*check.image, check.sound);
  // A deleted file's blocks are shared with any live file that claims
  // them, whoever that is: only live files have clean blocks.
  if (check.claiming != check.dir) return;
  // Where no file has a problem, no file needs the clean blocks either.
  check.every_file_clean = find_every_file_clean(check);
  if (!check.every_file_clean) find_clean_blocks(check);
}

std::vector<FileProblem> file_problems(const DiscCheck& check, FileNumber file) {
  std::vector<FileProblem> problems;
  sorted_problems(check, file, true, problems);
  return problems;
}

void file_problems_into(const DiscCheck& check, FileNumber file, std::vector<FileProblem>& problems) {
  sorted_problems(check, file, true, problems);
}

// Without the pieces the other problems are found in the same order and
// merged the same way: they come out exactly as file_problems lists them.
std::vector<FileProblem> file_entry_problems(const DiscCheck& check, FileNumber file) {
  std::vector<FileProblem> problems;
  sorted_problems(check, file, false, problems);
  return problems;
}

CheckVerdict file_verdict(const std::vector<FileProblem>& problems, std::int32_t bytes) {
  if (!problems.empty()) return CheckVerdict::Damaged;
  return bytes == 0 ? CheckVerdict::Empty : CheckVerdict::Ok;
}

std::vector<TrackSector> file_piece_places(const DiscCheck& check, FileNumber file) {
  const FileBlocks list = table_file_blocks(check.lists, file);
  const std::int32_t covered = covered_bytes(list);
  std::vector<TrackSector> places;
  places.reserve(static_cast<std::size_t>(std::max(covered, 0) / SECTOR_BYTES + 1));
  for (std::int32_t offset = 0; offset < covered; offset += SECTOR_BYTES) {
    places.push_back(block_sector(offset, block_at(list, offset)));
  }
  return places;
}

}  // namespace korlix
