// CHECK and GET agree on every file of every damaged disc: CHECK names
// exactly the pieces that GET warns of, in the same order with the same
// track and sector; GET names exactly CHECK's faults of the file's entries,
// in CHECK's words and order; and CHECK calls a file damaged exactly when
// it names a piece or a fault of the file's entries. The discs are the
// fuzzer's seed corpus, damage done here to discs of both sizes and
// directories made at random; both commands run in process, and their
// records are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/records.h"
#include "commands/commands.h"
#include "check/disc_check.h"
#include "commands/handler_common.h"
#include "discbuilder/corpus_discs.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "dosdir/directory.h"
#include "image/disc_image.h"
#include "tests/support/record_log.h"
#include "tests/support/run_in_process.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;

// The records of one run in process, and whether it failed (the exit
// status would be 2).
struct HandlerRun {
  std::vector<AnyRecord> records;
  bool failed = false;
};

HandlerRun run_handler(CommandHandler handler, std::vector<std::string> words) {
  const RecordLog log;
  HandlerRun run;
  run.failed = run_in_process(handler, std::move(words));
  run.records = log.records;
  return run;
}

template <class Record>
std::vector<Record> records_of(const HandlerRun& run) {
  std::vector<Record> found;
  for (const AnyRecord& record : run.records) {
    if (const Record* kind = std::get_if<Record>(&record)) found.push_back(*kind);
  }
  return found;
}

// A piece as GET warns of it: its track, sector and state.
struct WarnedPiece {
  TrackSector where;
  PieceStatus status;
  bool operator==(const WarnedPiece&) const = default;
};

// One file of GET's run: its name, its piece warnings, and the problems of
// its entries.
struct GotFile {
  RecordName name;
  std::vector<WarnedPiece> warnings;
  std::vector<FileProblem> structure;
};

std::vector<GotFile> got_files(const HandlerRun& get) {
  std::vector<GotFile> files;
  for (const AnyRecord& record : get.records) {
    if (const auto* start = std::get_if<ExtractStart>(&record)) {
      files.push_back({start->name, {}, {}});
    } else if (files.empty()) {
      continue;
    } else if (const auto* piece = std::get_if<PieceWarning>(&record)) {
      files.back().warnings.push_back({piece->where, piece->status});
    } else if (const auto* entry = std::get_if<EntryProblem>(&record)) {
      files.back().structure.push_back(entry->problem);
    } else if (const auto* end = std::get_if<ExtractEnd>(&record)) {
      EXPECT_EQ(end->outcome, ExtractOutcome::Written) << "GET could not write " << end->path;
    }
  }
  return files;
}

// The pieces CHECK names under a file, as GET warns of them, after
// checking that their bytes are the piece's: 512 from a multiple of 512,
// cut at the end of the file.
std::vector<WarnedPiece> check_pieces(const CheckedFile& file) {
  std::vector<WarnedPiece> pieces;
  for (const FileProblem& problem : file.problems) {
    if (problem.kind != FileProblemKind::UnsoundPiece) continue;
    EXPECT_EQ(problem.first_byte % 512, 0);
    EXPECT_EQ(problem.last_byte, std::min(problem.first_byte + 512, file.bytes) - 1);
    pieces.push_back({problem.where, problem.piece});
  }
  return pieces;
}

std::vector<FileProblem> check_structure(const CheckedFile& file) {
  std::vector<FileProblem> structure;
  for (const FileProblem& problem : file.problems) {
    if (problem.kind != FileProblemKind::UnsoundPiece) structure.push_back(problem);
  }
  return structure;
}

// The kinds of finding CHECK made, to show that the discs hold every kind
// of damage: each problem kind, a piece by its state, a directory sector
// that could not be read, an extent of no file.
void note_kinds(const HandlerRun& check, std::set<std::int32_t>& kinds) {
  constexpr std::int32_t PIECE_STATES = 10;
  for (const CheckedFile& file : records_of<CheckedFile>(check)) {
    for (const FileProblem& problem : file.problems) {
      kinds.insert(problem.kind == FileProblemKind::UnsoundPiece
                       ? PIECE_STATES + static_cast<std::int32_t>(problem.piece)
                       : static_cast<std::int32_t>(problem.kind));
    }
  }
  for (const DirectorySectorFinding& finding : records_of<DirectorySectorFinding>(check)) {
    if (finding.unreadable) kinds.insert(-1);
  }
  if (!records_of<OrphanExtents>(check).empty()) kinds.insert(-2);
}

// CHECK's findings on one disc against GET's copy of all its files.
void expect_agreement(const HandlerRun& check, const std::vector<GotFile>& got) {
  bool files_begun = false;
  bool disc_findings = false;
  for (const AnyRecord& record : check.records) {
    if (std::holds_alternative<CheckedFile>(record)) files_begun = true;
    if (std::holds_alternative<DirectorySectorFinding>(record) ||
        std::holds_alternative<OrphanExtents>(record)) {
      EXPECT_FALSE(files_begun) << "a finding about the disc after the files";
      disc_findings = true;
    }
  }
  std::int32_t damaged = 0;
  std::size_t next_got = 0;
  const std::vector<CheckedFile> files = records_of<CheckedFile>(check);
  for (const CheckedFile& file : files) {
    SCOPED_TRACE(file.bytes);
    const bool has_problems = !file.problems.empty();
    EXPECT_EQ(file.verdict == CheckVerdict::Damaged, has_problems);
    if (!has_problems) {
      EXPECT_EQ(file.verdict, file.bytes == 0 ? CheckVerdict::Empty : CheckVerdict::Ok);
    }
    if (file.verdict == CheckVerdict::Damaged) ++damaged;
    const std::vector<WarnedPiece> pieces = check_pieces(file);
    // GET copies every file, one without records as an empty PC file.
    if (file.bytes == 0) {
      EXPECT_TRUE(pieces.empty());
    }
    if (next_got >= got.size()) {
      ADD_FAILURE() << "GET did not copy the file";
      continue;
    }
    EXPECT_EQ(got[next_got].name, file.name);
    EXPECT_TRUE(got[next_got].warnings == pieces) << "CHECK's pieces differ from GET's warnings";
    EXPECT_TRUE(got[next_got].structure == check_structure(file))
        << "GET names other faults of the entries than CHECK";
    ++next_got;
  }
  EXPECT_EQ(next_got, got.size()) << "GET copied files that CHECK did not list";
  const std::vector<CheckSummary> summary = records_of<CheckSummary>(check);
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].checked, static_cast<std::int32_t>(files.size()));
  EXPECT_EQ(summary[0].damaged, damaged);
  EXPECT_EQ(check.failed, damaged > 0 || disc_findings);
}

// Discs of both sizes, sound at first: two extents, a small file, a
// read-only one, one without records, one that shares a block and reaches
// past the disc, one in the directory's block, and later extents whose
// chain is broken or whose first extent is gone.
DiscBuilder varied_disc(std::int32_t tracks, std::int32_t sides) {
  DiscBuilder disc(tracks, sides);
  const std::vector<std::int32_t> first_blocks =
      disc.add_file(disc_file("LONG", "COM", numbered_bytes(20000, 1)));
  disc.add_file(disc_file("SHORT", "TXT", numbered_bytes(300, 2)));
  DiscFile locked = disc_file("LOCKED", "SYS", numbered_bytes(3000, 3));
  locked.read_only = true;
  disc.add_file(locked);
  disc.add_file(disc_file("EMPTY", "DAT", {}));
  const DiscFile reach = disc_file("REACH", "DAT", {});
  disc.set_entry(disc.next_free_slot(),
                 make_dir_entry(reach, 0, 48, std::vector{first_blocks[2], 40, 0x2000}));
  const DiscFile home = disc_file("HOME", "DAT", {});
  disc.set_entry(disc.next_free_slot(), make_dir_entry(home, 0, 3, disc.directory_blocks()));
  const DiscFile broken = disc_file("BROKEN", "DAT", {});
  disc.set_entry(disc.next_free_slot(),
                 make_dir_entry(broken, 0, 0x84, std::vector{60, 61, 62, 63, 64, 65, 66, 67}));
  disc.set_entry(disc.next_free_slot(), make_dir_entry(broken, 2, 16, std::vector{68}));
  const DiscFile lost = disc_file("LOST", "DAT", {});
  disc.set_entry(disc.next_free_slot(), make_dir_entry(lost, 3, 16, std::vector{69}));
  return disc;
}

// The varied discs as DSK images damaged one way each: sectors recorded
// with each read error (and with bits that are no error), sectors dropped
// from their tracks, the image cut at many lengths, a track's list out of
// order, and a directory sector lost.
std::vector<CorpusDisc> damaged_varied_discs() {
  struct Status {
    std::uint8_t st1, st2;
  };
  const Status statuses[] = {{0x20, 0x20}, {0x20, 0}, {0, 0x20},   {0x04, 0},
                             {0x01, 0},    {0, 0x01}, {0x80, 0x40}};
  std::vector<CorpusDisc> discs;
  for (const auto& [tracks, sides] : {std::pair{40, 1}, std::pair{80, 2}}) {
    const std::string name = std::to_string(tracks) + "x" + std::to_string(sides);
    const DiscBuilder disc = varied_disc(tracks, sides);
    const Bytes sound = disc.build(ImageFormat::Dsk);
    discs.push_back({name + "-raw", disc.build(ImageFormat::Raw)});
    discs.push_back({name + "-sound", sound});
    // The files lie on the tracks from the first of the data area on.
    const std::int32_t first_data = 2;
    for (std::int32_t k = 0; k < 14; ++k) {
      const Status status = statuses[k % 7];
      Bytes flagged = sound;
      dsk_set_sector_status(flagged, first_data + k % 4, (3 * k) % 10, status.st1, status.st2);
      dsk_set_sector_status(flagged, first_data + 1 + k % 3, (7 * k + 1) % 10, status.st1, status.st2);
      discs.push_back({name + "-status-" + std::to_string(k), flagged});
      Bytes dropped = sound;
      dsk_drop_sector(dropped, first_data + k % 5, (3 * k + 2) % 10);
      discs.push_back({name + "-dropped-" + std::to_string(k), dropped});
      Bytes cut = sound;
      truncate_image(cut, dsk_track_offset(sound, first_data) + static_cast<std::size_t>(k) * 1900);
      discs.push_back({name + "-cut-" + std::to_string(k), cut});
    }
    Bytes shuffled = sound;
    dsk_shuffle_sectors(shuffled, first_data + 1, {9, 3, 1, 0, 2, 8, 7, 6, 5, 4});
    discs.push_back({name + "-shuffled", shuffled});
    Bytes no_directory_sector = sound;
    dsk_drop_sector(no_directory_sector, disc.directory_track(), 0);
    discs.push_back({name + "-directory-sector-dropped", no_directory_sector});
  }
  return discs;
}

// Directories made at random, the same on every run: up to 24 entries of
// four names under two users, with any extent number now and then, record
// counts up to 255 and block numbers anywhere from the directory's to a
// dozen past the data area, so that blocks are shared, chains broken and
// counts too high in every mix, in both layouts and on both sides.
std::vector<CorpusDisc> random_directory_discs() {
  std::mt19937 random(16);
  const auto below = [&](std::uint32_t bound) { return static_cast<std::int32_t>(random() % bound); };
  std::vector<CorpusDisc> discs;
  for (std::int32_t k = 0; k < 120; ++k) {
    const bool two_sides = k % 2 == 1;
    DiscBuilder disc(two_sides ? 80 : 40, two_sides ? 2 : 1);
    const std::uint32_t data_blocks = two_sides ? 390 : 95;
    const std::int32_t entries = 1 + below(24);
    for (std::int32_t slot = 0; slot < entries; ++slot) {
      DiscFile file = disc_file(std::string(1, static_cast<char>('A' + below(4))), "DAT", {});
      file.user = static_cast<std::uint8_t>(below(2));
      const std::int32_t extent = below(3) == 0 ? below(4) : 0;
      const std::int32_t rc = below(8) == 0 ? 129 + below(127) : below(129);
      std::vector<std::int32_t> blocks;
      for (std::int32_t n = 0; n < 8; ++n) blocks.push_back(below(data_blocks + 12));
      disc.set_entry(slot, make_dir_entry(file, extent, rc, blocks));
    }
    const ImageFormat format = k % 4 < 2 ? ImageFormat::Dsk : ImageFormat::Raw;
    discs.push_back({"random-" + std::to_string(k), disc.build(format)});
  }
  return discs;
}

TEST(CheckAndGet, AgreeOnEveryFileOfEveryDamagedDisc) {
  std::vector<CorpusDisc> discs = corpus_discs();
  for (const std::vector<CorpusDisc>& more : {damaged_varied_discs(), random_directory_discs()}) {
    discs.insert(discs.end(), more.begin(), more.end());
  }
  const ScratchDir scratch;
  const std::string image = (scratch / "disc.img").string();
  // A device takes every match in turn, whatever names the disc holds.
  const std::string dest = "/dev/null";
  std::set<std::int32_t> kinds;
  std::size_t loaded = 0;
  for (const CorpusDisc& disc : discs) {
    SCOPED_TRACE(disc.name);
    write_bytes(image, disc.bytes);
    const HandlerRun check = run_handler(cmd_check, {"CHECK", image});
    const HandlerRun get = run_handler(cmd_get, {"GET", image, "*.*", dest});
    if (!records_of<ErrorReport>(check).empty()) {
      EXPECT_TRUE(get.records == check.records) << "one loaded the image and the other did not";
      continue;
    }
    ++loaded;
    expect_agreement(check, got_files(get));
    note_kinds(check, kinds);
  }
  EXPECT_GT(loaded, discs.size() * 3 / 4);
  EXPECT_EQ(kinds.size(), 10u) << "some kind of damage was on no disc";
}

// Calls visit(dir, image) for each disc of `discs` that opens and whose
// directory loads.
void for_each_loaded_disc(const std::vector<CorpusDisc>& discs,
                          const std::function<void(const Directory*, DiscImage*)>& visit) {
  for (const CorpusDisc& disc : discs) {
    SCOPED_TRACE(disc.name);
    const RecordLog log;  // the reader's warnings stay off the console
    const DiscImagePtr image(image_open_buffer(disc.bytes.data(), static_cast<std::int32_t>(disc.bytes.size())));
    if (!image) continue;
    const DirectoryPtr dir(dir_load(image.get(), false));
    if (!dir) continue;
    visit(dir.get(), image.get());
  }
}

// Calls visit(dir, check) for the directory of each disc of the corpus and
// of the random directories that loads, and its check.
void for_each_checked_directory(const std::function<void(const Directory*, const DiscCheck&)>& visit) {
  std::vector<CorpusDisc> discs = corpus_discs();
  const std::vector<CorpusDisc> random = random_directory_discs();
  discs.insert(discs.end(), random.begin(), random.end());
  for_each_loaded_disc(discs, [&](const Directory* dir, DiscImage* image) {
    visit(dir, disc_check_prepare(dir, image));
  });
}

// CHECK looks for extents without their first among the entries that no
// chain reaches; they are exactly those a look at every entry finds, on
// directories with extents of every number, for every file and for a few.
TEST(CheckOrphans, TheUnchainedEntriesHoldEveryExtentWithoutItsFirst) {
  std::size_t with_orphans = 0;
  for_each_checked_directory([&](const Directory* dir, const DiscCheck& check) {
    for (const char* typed : {static_cast<const char*>(nullptr), "a.dat", "1:*.*", "?.dat"}) {
      const NameKey pattern = search_pattern(typed);
      const std::vector<OrphanExtents> orphans = orphan_extents(dir, pattern);
      EXPECT_EQ(check_orphan_extents(check, pattern), orphans) << (typed != nullptr ? typed : "every file");
      if (!orphans.empty()) ++with_orphans;
    }
  });
  EXPECT_GT(with_orphans, 100u);
}

// CHECK reads a file's size from the block lists of its check: it is the
// size the directory gives, whatever the extents' record counts.
TEST(CheckFileBytes, TheListsCountTheDirectorysBytes) {
  for_each_checked_directory([](const Directory* dir, const DiscCheck& check) {
    for (FileNumber file{0}; file < FileNumber{dir_file_count(dir)}; ++file)
      EXPECT_EQ(check_file_bytes(check, file), dir_file_bytes(dir, dir_nth_file(dir, file)));
  });
}

// A check keeps every file's block list in one table; each file's list
// there is the one the directory makes for it alone, and a file that the
// directory gives no list has none there.
TEST(CheckBlockLists, EachFileHasTheListTheDirectoryMakesForIt) {
  for_each_checked_directory([](const Directory* dir, const DiscCheck& check) {
    for (FileNumber file{0}; file < FileNumber{dir_file_count(dir)}; ++file) {
      const BlockListPtr made = dir_block_list(dir, dir_nth_file(dir, file));
      const FileBlocks kept = table_file_blocks(check.lists, file);
      const std::vector<std::int32_t> blocks(kept.blocks.begin(), kept.blocks.end());
      EXPECT_EQ(blocks, made ? made->blocks : std::vector<std::int32_t>{}) << static_cast<std::int32_t>(file);
      EXPECT_EQ(kept.total_bytes, made ? made->total_bytes : 0) << static_cast<std::int32_t>(file);
    }
  });
}

// With the image's sound sectors found, CHECK passes over a disc on which
// no file can have a problem, and over the blocks that one file alone
// claims with every sector sound; without them every block and every piece
// of every file is looked at. Each file's problems are the same either
// way, on sound, cut, shuffled and random discs, and each way is taken.
TEST(CheckRoutes, EveryFileHasTheProblemsALookAtEveryPieceFinds) {
  std::vector<CorpusDisc> discs = corpus_discs();
  for (const std::vector<CorpusDisc>& more : {damaged_varied_discs(), random_directory_discs()}) {
    discs.insert(discs.end(), more.begin(), more.end());
  }
  std::size_t every_file_clean = 0;
  std::size_t with_clean_blocks = 0;
  for_each_loaded_disc(discs, [&](const Directory* dir, DiscImage* image) {
    const DiscCheck looked_at = disc_check_prepare(dir, image);
    DiscCheck passed_over = disc_check_prepare(dir, image);
    disc_check_find_sound_sectors(passed_over);
    if (passed_over.every_file_clean) ++every_file_clean;
    if (!passed_over.clean_blocks.empty()) ++with_clean_blocks;
    for (FileNumber file{0}; file < FileNumber{dir_file_count(dir)}; ++file) {
      EXPECT_EQ(file_problems(passed_over, file), file_problems(looked_at, file)) << "file " << static_cast<std::int32_t>(file);
    }
  });
  EXPECT_GT(every_file_clean, 10u);
  EXPECT_GT(with_clean_blocks, 10u);
}

}  // namespace
}  // namespace korlix::testing
