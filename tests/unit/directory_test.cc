/*
 * Checks how raw 32-byte directory entries of a disc become files: which entries are kept, how the
 * extents of a file link up, and which blocks, bytes and sectors follow from them. The earlier
 * tests build entries byte by byte and add them to a directory in memory, then ask about them by
 * entry index (a place among the kept entries) or by file number (a count of the extent 0
 * entries). The later ones write the same kind of entries into a disc image and load the directory
 * from there. A record log catches reports and warnings, so silence is tested as well as messages.
 * Tests that provoke a report call reset_run_status before they end, because the run status
 * outlives a test.
 */
#include "dosdir/directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/report.h"
#include "base/settings.h"
#include "discbuilder/disc_builder.h"
#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/record_log.h"

namespace korlix {

// Entry indexes and file numbers print as their numbers in the tests'
// messages.
std::ostream& operator<<(std::ostream& out, EntryIndex index) {
  // The cast picks the plain number. The operators stand in korlix itself and not in the unnamed
  // namespace below, because argument-dependent lookup from inside gtest would not look there.
  return out << static_cast<std::int32_t>(index);
}
std::ostream& operator<<(std::ostream& out, FileNumber file) {
  return out << static_cast<std::int32_t>(file);
}

namespace {

using RawEntry = std::array<std::uint8_t, DIR_ENTRY_BYTES>;

// As a user byte this marks a deleted entry. never_used_entry fills a whole slot with the same
// value, so only the other bytes tell a deleted file from a slot that never held one.
constexpr std::uint8_t DELETED = 0xE5;

// One 32-byte entry: `name` is the 11 name and extension characters.
RawEntry make_entry(std::uint8_t user, const std::string& name, std::int32_t ex, std::int32_t rc,
                    const std::vector<std::int32_t>& blocks = {}) {
  // Bytes not set below stay zero, so block slots past the end of `blocks` read as block 0. A
  // short name is filled up with spaces to 11 characters, and a name byte with bit 7 set goes in
  // unchanged.
  RawEntry raw{};
  raw[DIR_ENTRY_USER] = user;
  for (std::size_t i = 0; i < 11; ++i)
    raw[1 + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
  raw[DIR_ENTRY_EX] = static_cast<std::uint8_t>(ex);
  raw[DIR_ENTRY_RC] = static_cast<std::uint8_t>(rc);
  // Each slot is a 16-bit block number, low byte first: block 300 (0x012C) is stored as 0x2C,
  // 0x01. An entry has eight slots, and further blocks are dropped so that they cannot run past
  // its 32 bytes.
  for (std::size_t slot = 0; slot < blocks.size() && slot < 8; ++slot) {
    raw[DIR_ENTRY_BLOCKS + 2 * slot] = static_cast<std::uint8_t>(blocks[slot] & 0xFF);
    raw[DIR_ENTRY_BLOCKS + 2 * slot + 1] = static_cast<std::uint8_t>(blocks[slot] >> 8);
  }
  return raw;
}

// Its extent number is 0xE5 too, which keeps it from counting as the start of a file even where
// deleted entries are kept.
RawEntry never_used_entry() {
  RawEntry raw;
  raw.fill(DELETED);
  return raw;
}

// Adds the entries in the order given, then builds the owner map once they are all in. Entries the
// mode passes over also return true from dir_add, so the expectation fails only on a real refusal.
// EXPECT is used because gtest's ASSERT macros cannot return from a function that has a result.
DirectoryPtr directory_of(const std::vector<RawEntry>& entries, bool deleted_mode = false) {
  DirectoryPtr dir(dir_create(DIRECTORY_ENTRIES));
  for (const RawEntry& raw : entries) EXPECT_TRUE(dir_add(dir.get(), raw, deleted_mode));
  EXPECT_TRUE(dir_build_owner_map(dir.get(), 256));  // a data area of blocks 0 to 255
  return dir;
}

// The entry numbers of the chain of extents from entry `first` on.
std::vector<std::int32_t> chain_of(const Directory* dir, std::int32_t first) {
  std::vector<std::int32_t> chain;
  // The size limit stops a loop in the links. Extent numbers are single bytes, so no proper chain
  // has more than 256 entries; a circular one ends at 257 and fails the comparison instead of
  // hanging the test.
  for (EntryIndex index{first}; index != EntryIndex::None && chain.size() <= 256;
       index = dir_next_extent(dir, index)) {
    chain.push_back(static_cast<std::int32_t>(index));
  }
  return chain;
}

// Takes bytes 1 to 11 and leaves out the user byte before them. A missing entry gives "(none)", so
// a wrong index shows up as a failed comparison and not as a null access.
std::string stored_name(const Directory* dir, EntryIndex index) {
  const DirEntry* entry = dir_entry(dir, index);
  return entry != nullptr ? std::string(entry->bytes.begin() + 1, entry->bytes.begin() + 12) : "(none)";
}

// The capacity is the one asked for, here 5, not a fixed directory size. The owner check accepts a
// map of any length, including an empty one.
TEST(DirectoryCreate, StartsEmptyWithNoOwners) {
  DirectoryPtr dir(dir_create(5));
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->capacity, 5);
  EXPECT_EQ(dir->entry_count, 0);
  EXPECT_EQ(dir_file_count(dir.get()), 0);
  EXPECT_TRUE(std::all_of(dir->owner_map.begin(), dir->owner_map.end(),
                          [](FileNumber f) { return f == FileNumber::None; }));
}

// The reports the directory hands up while `action` runs.
std::vector<ErrorReport> reports_of(const std::function<void()>& action) {
  // The log has to exist before the action runs, as it collects what is reported from then on. The
  // size comparison also fails the test if the action leaves any other kind of record, such as a
  // reader warning, which the returned list would hide.
  const testing::RecordLog log;
  action();
  EXPECT_EQ(log.records.size(), log.all<ErrorReport>().size()) << "records other than reports";
  return log.all<ErrorReport>();
}

TEST(DirectoryCreate, ReportsMissingMemory) {
  // With 0 the very next allocation fails, which is the one dir_create makes. The setting applies
  // to the whole process, so it is lifted with -1 before the test ends and later tests can
  // allocate again.
  memory_fail_after(0);
  DirectoryPtr dir;
  EXPECT_EQ(reports_of([&] { dir.reset(dir_create(DIRECTORY_ENTRIES)); }),
            (std::vector<ErrorReport>{{ErrorClass::Resource, "Cannot allocate memory for directory"}}));
  EXPECT_EQ(dir, nullptr);
  memory_fail_after(-1);
  reset_run_status();
}

// Kept entries are numbered without gaps: BAR stands in slot 2 of the input but becomes entry 1,
// as the deleted entry before it is passed over. The second FOO entry is extent 1, so three
// entries make only two files.
TEST(DirectoryAdd, NormalModeKeepsLiveEntriesOfEveryUser) {
  DirectoryPtr dir = directory_of({
      make_entry(0, "FOO     TXT", 0, 1),
      make_entry(DELETED, "OLD     TXT", 0, 1),
      make_entry(1, "BAR     COM", 0, 1),
      make_entry(0, "FOO     TXT", 1, 1),
      never_used_entry(),
  });
  ASSERT_EQ(dir->entry_count, 3);
  EXPECT_EQ(dir_file_count(dir.get()), 2);
  EXPECT_EQ(stored_name(dir.get(), EntryIndex{1}), "BAR     COM");
  EXPECT_EQ(dir_entry(dir.get(), EntryIndex{1})->user(), 1);
  EXPECT_EQ(dir_nth_file(dir.get(), FileNumber{0}), EntryIndex{0});
  EXPECT_EQ(dir_nth_file(dir.get(), FileNumber{1}), EntryIndex{1});
}

TEST(DirectoryAdd, DeletedModeKeepsDeletedEntriesAsUserZero) {
  DirectoryPtr dir = directory_of(
      {
          make_entry(0, "FOO     TXT", 0, 1),
          make_entry(DELETED, "OLD     TXT", 1, 1),
          never_used_entry(),
          make_entry(DELETED, "OLD     TXT", 0, 9),
      },
      true);
  // The live FOO is the entry left out here. OLD's extent 1 becomes entry 0, the never-used slot
  // entry 1, and OLD's extent 0 entry 2.
  ASSERT_EQ(dir->entry_count, 3);
  for (EntryIndex i{0}; i < EntryIndex{3}; ++i) EXPECT_EQ(dir_entry(dir.get(), i)->user(), 0) << i;
  // The never-used slot is stored, but its ex of 0xE5 never starts a file.
  EXPECT_EQ(dir_entry(dir.get(), EntryIndex{1})->ex(), 0xE5);
  EXPECT_EQ(dir_file_count(dir.get()), 1);
  EXPECT_EQ(dir_nth_file(dir.get(), FileNumber{0}), EntryIndex{2});
  // The file starts at its extent 0 although that is stored last, so the chain runs from entry 2
  // back to entry 0. Its size is 9 + 1 = 10 records, or 1280 bytes.
  EXPECT_EQ(chain_of(dir.get(), 2), (std::vector<std::int32_t>{2, 0}));
  EXPECT_EQ(dir_file_bytes(dir.get(), EntryIndex{2}), 10 * RECORD_BYTES);
}

TEST(DirectoryAdd, FullDirectoryRefusesTheEntry) {
  // Room for one entry, so the second live one is the first that cannot fit.
  DirectoryPtr dir(dir_create(1));
  ASSERT_TRUE(dir_add(dir.get(), make_entry(0, "ONE", 0, 1), false));
  // An entry that would be passed over anyway is no overflow.
  EXPECT_EQ(reports_of([&] { EXPECT_TRUE(dir_add(dir.get(), make_entry(DELETED, "GONE", 0, 1), false)); }),
            std::vector<ErrorReport>{});
  // Only an entry the mode would keep meets the capacity check. The refused entry must leave the
  // directory as it was, which the three checks below confirm.
  EXPECT_EQ(reports_of([&] { EXPECT_FALSE(dir_add(dir.get(), make_entry(0, "TWO", 0, 1), false)); }),
            (std::vector<ErrorReport>{{ErrorClass::Resource, "Directory contains too many entries"}}));
  EXPECT_EQ(dir->entry_count, 1);
  EXPECT_EQ(dir_file_count(dir.get()), 1);
  EXPECT_EQ(stored_name(dir.get(), EntryIndex{0}), "ONE        ");
  reset_run_status();
}

TEST(DirectoryChain, FollowsExtentNumbersAndNames) {
  // `start` is the index of the entry the walk begins at and `chain` the indexes it should visit,
  // the start included. Indexes are positions in `entries`, since every entry in the table is live
  // and kept.
  struct ChainCase {
    const char* what;
    std::vector<RawEntry> entries;
    std::int32_t start;
    std::vector<std::int32_t> chain;
  };
  const std::string foo = "FOO     TXT";
  const std::string read_only_foo = "FOO     \xd4XT";
  // In the two cases with a doubled extent 0, both starts lead to the same extent 1 entry: a link
  // does not claim its target. In the case of extent 255 the walk must stop there and not wrap
  // round to the extent 0 entry that follows. The read-only name has 0xD4 in the extension, which
  // is 'T' (0x54) with bit 7 set.
  const ChainCase cases[] = {
      {"out of order",
       {make_entry(0, foo, 2, 128), make_entry(0, foo, 0, 128), make_entry(0, foo, 1, 128)},
       1,
       {1, 2, 0}},
      {"a gap ends the file",
       {make_entry(0, foo, 0, 128), make_entry(0, foo, 1, 128), make_entry(0, foo, 3, 5)},
       0,
       {0, 1}},
      {"first extent 0 of two",
       {make_entry(0, foo, 0, 128), make_entry(0, foo, 0, 128), make_entry(0, foo, 1, 3)},
       0,
       {0, 2}},
      {"second extent 0 of two",
       {make_entry(0, foo, 0, 128), make_entry(0, foo, 0, 128), make_entry(0, foo, 1, 3)},
       1,
       {1, 2}},
      {"user 0 skips user 1",
       {make_entry(0, foo, 0, 128), make_entry(1, foo, 1, 7), make_entry(1, foo, 0, 128),
        make_entry(0, foo, 1, 2)},
       0,
       {0, 3}},
      {"user 1 skips user 0",
       {make_entry(0, foo, 0, 128), make_entry(1, foo, 1, 7), make_entry(1, foo, 0, 128),
        make_entry(0, foo, 1, 2)},
       2,
       {2, 1}},
      {"another name", {make_entry(0, foo, 0, 128), make_entry(0, "FOO     TXU", 1, 1)}, 0, {0}},
      {"read-only bit ignored", {make_entry(0, foo, 0, 128), make_entry(0, read_only_foo, 1, 1)}, 0, {0, 1}},
      {"extent 255 is the last",
       {make_entry(0, foo, 254, 128), make_entry(0, foo, 255, 128), make_entry(0, foo, 0, 1)},
       0,
       {0, 1}},
      // A '?' in an entry is a character of the disc, not a wildcard.
      {"an entry of '?' joins no other file",
       {make_entry(0, foo, 0, 128), make_entry(0, "???????????", 1, 16), make_entry(0, foo, 1, 2)},
       0,
       {0, 2}},
      {"a file of '?' takes only its own extents",
       {make_entry(0, "???????????", 0, 128), make_entry(0, foo, 1, 16), make_entry(0, "???????????", 1, 2)},
       0,
       {0, 2}},
      {"a user byte of '?' is no wildcard either",
       {make_entry(0, foo, 0, 128), make_entry('?', foo, 1, 16)},
       0,
       {0}},
  };
  for (const ChainCase& c : cases) {
    DirectoryPtr dir = directory_of(c.entries);
    EXPECT_EQ(chain_of(dir.get(), c.start), c.chain) << c.what;
    std::int32_t bytes = 0;
    // The rc values can be summed as they are, because none in the table above exceeds 128. Larger
    // ones are covered by the next test.
    for (std::int32_t link : c.chain) bytes += dir_entry(dir.get(), EntryIndex{link})->rc() * RECORD_BYTES;
    EXPECT_EQ(dir_file_bytes(dir.get(), EntryIndex{c.start}), bytes) << c.what;
  }
}

TEST(DirectoryFileBytes, RecordsOfTheChainCountedUpTo128AnEntry) {
  struct SizeCase {
    std::vector<std::int32_t> extent_records;
    std::int32_t bytes;
  };
  // A record is 128 bytes and a full extent 128 records, so 16384 bytes. {128, 1} is 16384 + 128 =
  // 16512, and {255, 255} counts as two full extents, 32768.
  const SizeCase cases[] = {
      {{0}, 0},
      {{1}, 128},
      {{128, 1}, 16512},
      {{128, 128, 128, 128, 128, 128, 64}, 6 * 16384 + 8192},
      // An rc above 128 counts as a full extent.
      {{0x81}, 16384},
      {{255, 255}, 32768},
  };
  for (const SizeCase& c : cases) {
    std::vector<RawEntry> entries;
    for (std::size_t ex = 0; ex < c.extent_records.size(); ++ex) {
      // The position in the list serves as the extent number, so the entries form one unbroken
      // chain from entry 0.
      entries.push_back(make_entry(0, "FOO     TXT", static_cast<std::int32_t>(ex), c.extent_records[ex]));
    }
    DirectoryPtr dir = directory_of(entries);
    EXPECT_EQ(dir_file_bytes(dir.get(), EntryIndex{0}), c.bytes) << c.extent_records.size() << " extents";
  }
}

TEST(DirectoryBlockList, TakesUsedSlotsInFileOrder) {
  struct ListCase {
    const char* what;
    std::vector<RawEntry> entries;
    std::int32_t total_bytes;
    std::vector<std::int32_t> blocks;
  };
  const std::vector<std::int32_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  // One block holds 16 records, so the slots used are rc / 16 rounded up: 17 records take two
  // slots, and the 11 in the third is ignored. An rc of 0x81 would round up to nine slots, but the
  // entry only has eight, so the list goes on with the next extent's block 300. There 16 records
  // fill one slot and 301 is left out.
  const ListCase cases[] = {
      {"slots beyond rc are not taken", {make_entry(0, "A", 0, 17, {7, 9, 11})}, 17 * 128, {7, 9}},
      {"zeros are taken like any block", {make_entry(0, "A", 0, 32, {0, 0})}, 4096, {0, 0}},
      {"two extents",
       {make_entry(0, "A", 1, 1, {0x1234}), make_entry(0, "A", 0, 128, eight)},
       16384 + 128,
       {1, 2, 3, 4, 5, 6, 7, 8, 0x1234}},
      {"empty first extent", {make_entry(0, "A", 0, 0, {9}), make_entry(0, "A", 1, 16, {5})}, 2048, {5}},
      {"rc above 128 keeps to eight slots", {make_entry(0, "A", 0, 255, eight)}, 16384, eight},
      {"rc above 128, then more",
       {make_entry(0, "A", 0, 0x81, eight), make_entry(0, "A", 1, 16, {300, 301})},
       16384 + 2048,
       {1, 2, 3, 4, 5, 6, 7, 8, 300}},
      {"high block numbers", {make_entry(0, "A", 0, 48, {0xFFFF, 0x8000, 256})}, 6144, {0xFFFF, 0x8000, 256}},
  };
  for (const ListCase& c : cases) {
    DirectoryPtr dir = directory_of(c.entries);
    // The start is looked up and not taken as entry 0, because the case of two extents stores
    // extent 1 first.
    EntryIndex first = dir_nth_file(dir.get(), FileNumber{0});
    BlockListPtr list = dir_block_list(dir.get(), first);
    ASSERT_NE(list, nullptr) << c.what;
    EXPECT_EQ(list->total_bytes, c.total_bytes) << c.what;
    EXPECT_EQ(list->blocks, c.blocks) << c.what;
    EXPECT_EQ(list->block_count, static_cast<std::int32_t>(list->blocks.size())) << c.what;
    // Callers index blocks by offset / 2048 up to total_bytes.
    EXPECT_GE(list->block_count, (list->total_bytes + BLOCK_BYTES - 1) / BLOCK_BYTES) << c.what;
    EXPECT_EQ(dir_file_bytes(dir.get(), first), list->total_bytes) << c.what;
    // Each case describes a single file, so its extent count is the number of entries, including
    // an extent with an rc of 0 that adds no block.
    EXPECT_EQ(dir_extent_count(dir.get(), first), static_cast<std::int32_t>(c.entries.size())) << c.what;
    // Appended after another file's blocks, the same list and byte count.
    std::vector<std::int32_t> appended{42};
    // The returned count covers this file alone, not what the vector held before. The comparison
    // below starts one element in to step over the 42.
    EXPECT_EQ(dir_append_blocks(dir.get(), first, appended), c.total_bytes) << c.what;
    EXPECT_EQ(std::vector<std::int32_t>(appended.begin() + 1, appended.end()), c.blocks) << c.what;
  }
}

TEST(DirectoryBlockList, NoneForAnEmptyFile) {
  // Both extents have slots filled in (3 and 4) but an rc of 0, so neither block belongs to the
  // file. The file still exists, with two extents; it just has no list, and callers must expect
  // null here.
  DirectoryPtr dir = directory_of({make_entry(0, "EMPTY", 0, 0, {3}), make_entry(0, "EMPTY", 1, 0, {4})});
  EXPECT_EQ(dir_block_list(dir.get(), EntryIndex{0}), nullptr);
  EXPECT_EQ(dir_file_bytes(dir.get(), EntryIndex{0}), 0);
  std::vector<std::int32_t> appended;
  EXPECT_EQ(dir_append_blocks(dir.get(), EntryIndex{0}, appended), 0);
  EXPECT_EQ(dir_append_blocks(dir.get(), EntryIndex{7}, appended), 0);  // no such entry
  EXPECT_TRUE(appended.empty());
  EXPECT_EQ(dir_extent_count(dir.get(), EntryIndex{0}), 2);
  EXPECT_EQ(dir_extent_count(dir.get(), EntryIndex{7}), 0);
}

TEST(DirectoryOwnerMap, LaterFilesWinAndHighBlocksStayOut) {
  DirectoryPtr dir = directory_of({
      make_entry(0, "A", 0, 32, {1, 2}), make_entry(0, "EMPTY", 0, 0, {3}),  // file 1 owns nothing
      make_entry(0, "A", 1, 16, {6}),                                        // still file 0
      make_entry(0, "B", 0, 48, {2, 300, 4}),                                // file 2 takes block 2 from A
      make_entry(0, "C", 0, 32, {260, 255, 9}),  // 260 must not land on 4; slot 2 unused
      make_entry(0, "D", 0, 16, {256}),          // nor 256 on 0
  });
  // Files are numbered by their extent 0 entries, so EMPTY takes number 1 without owning a block,
  // and B is 2, C 3 and D 4. Blocks 3 and 9 stay without an owner: EMPTY has no records, and C's
  // 32 records use only two slots.
  std::vector<FileNumber> expected(256, FileNumber::None);
  expected[1] = FileNumber{0};
  expected[6] = FileNumber{0};
  expected[2] = FileNumber{2};
  expected[4] = FileNumber{2};
  expected[255] = FileNumber{3};
  EXPECT_EQ(dir_owner_map(*dir), expected);
}

TEST(DirectoryBlockSector, TenSectorsToATrackAfterTheSystemTracks) {
  struct SectorCase {
    std::int32_t offset;
    std::int32_t block;
    std::int32_t track;
    std::int32_t sector;
  };
  // A block is four 512-byte sectors, and data starts at track 2. For offset 600 in block 7 this
  // is sector 7 * 4 + 1 = 29 of the data area, so track 2 + 2 and sector 9. Only the offset within
  // the block counts: 2648 is 2048 + 600 and gives the same place, so callers may pass an offset
  // into the whole file.
  const SectorCase cases[] = {
      {600, 7, 4, 9},  {0, 0, 2, 0},    {511, 0, 2, 0},       {512, 0, 2, 1},
      {2047, 0, 2, 3}, {2648, 7, 4, 9}, {0, 3, 3, 2},         {1536, 2, 3, 1},
      {0, 5, 4, 0},    {1024, 1, 2, 6}, {0, 65535, 26216, 0}, {2047, 65535, 26216, 3},
  };
  for (const SectorCase& c : cases) {
    TrackSector where = block_sector(c.offset, c.block);
    EXPECT_EQ(where.track, c.track) << c.offset << " in block " << c.block;
    EXPECT_EQ(where.sector, c.sector) << c.offset << " in block " << c.block;
  }
}

TEST(DirectoryFind, WalksFilesByFileNumber) {
  DirectoryPtr dir = directory_of({
      make_entry(0, "FOO     COM", 1, 1),
      make_entry(0, "FOO     COM", 0, 128),
      make_entry(1, "BAR     TXT", 0, 1),
      make_entry(0, "BAZ     C\xcfM", 0, 1),
  });
  NameKey pattern;
  name_parse("*.com", pattern);
  // The first byte of a key is compared with the entry's user byte, so a '?' there makes the
  // pattern match files of every user.
  pattern[NAME_KEY_DRIVE] = '?';
  std::vector<EntryIndex> found;
  std::vector<FileNumber> files;
  SearchStart next = SearchStart::FirstFile;
  // The condition searches from `at` and stores where to go on in `next`, passing null for results
  // it does not need. The body then repeats the search from `at`, so `at` may move on only after
  // the body has run.
  for (SearchStart at = next;
       (next = dir_find_next(dir.get(), at, pattern, nullptr, nullptr)) != SearchStart::Done; at = next) {
    EntryIndex index = EntryIndex::None;
    const DirEntry* entry = nullptr;
    FileNumber file = FileNumber::None;
    // Searched again from where it began, the search finds the same file.
    EXPECT_EQ(dir_find_next(dir.get(), at, pattern, &index, &entry, &file), next);
    EXPECT_EQ(entry, dir_entry(dir.get(), index));
    EXPECT_EQ(dir_nth_file(dir.get(), file), index);
    found.push_back(index);
    files.push_back(file);
  }
  EXPECT_EQ(found, (std::vector<EntryIndex>{EntryIndex{1}, EntryIndex{3}}));
  // BAR does not match, but it still holds file number 1. The number found is a file's place in
  // the directory, not its place among the matches.
  EXPECT_EQ(files, (std::vector<FileNumber>{FileNumber{0}, FileNumber{2}}));

  NameKey key;
  name_parse("foo.com", key);
  EXPECT_EQ(dir_find_name(dir.get(), key), EntryIndex::None);  // the drive byte '0' is no user 0
  key[NAME_KEY_DRIVE] = '?';
  EXPECT_EQ(dir_find_name(dir.get(), key), EntryIndex{1});
  name_parse("bar.txt", key);
  // The user goes in as the value 1, not the character '1'.
  key[NAME_KEY_DRIVE] = 1;
  EXPECT_EQ(dir_find_name(dir.get(), key), EntryIndex{2});
}

// A pattern the user typed keeps '?' as a wildcard; a name from another
// directory is looked up as it stands.
TEST(DirectoryFind, PatternsMatchAndNamesAreLookedUpExactly) {
  DirectoryPtr dir = directory_of({make_entry(0, "???????????", 0, 1), make_entry(0, "FOO     TXT", 0, 1),
                                   make_entry(0, "FOO     T?T", 0, 1)});
  // '?' stands in the user byte and in the second extension character. The exact lookup must not
  // find entry 2 with it: that entry has the same '?' in its extension, but its user byte is 0.
  const NameKey any_foo = {'?', 'F', 'O', 'O', ' ', ' ', ' ', ' ', ' ', 'T', '?', 'T'};
  NameKey foo{};
  // The first 12 bytes of an entry, its user byte and 11 name characters, have the layout of a key
  // and can be copied straight into one.
  std::copy_n(dir_entry(dir.get(), EntryIndex{1})->bytes.begin(), NAME_KEY_BYTES, foo.begin());
  EXPECT_EQ(dir_find_name(dir.get(), foo), EntryIndex{0});  // the entry of '?' matches everything
  EXPECT_EQ(dir_find_same_name(dir.get(), foo), EntryIndex{1});
  EXPECT_EQ(dir_find_same_name(dir.get(), dir_entry(dir.get(), EntryIndex{2})->key()), EntryIndex{2});
  EXPECT_EQ(dir_find_same_name(dir.get(), dir_entry(dir.get(), EntryIndex{0})->key()), EntryIndex{0});
  EXPECT_EQ(dir_find_same_name(dir.get(), any_foo), EntryIndex::None);
  EXPECT_EQ(dir_find_same_name(nullptr, foo), EntryIndex::None);
}

// A name from another directory finds the lowest extent 0 entry of the
// same name, compared on the low 7 bits of all 12 bytes, the user byte
// among them: not an extent 1 before it, nor the same name of another user.
TEST(DirectoryFind, ASameNameIsTheLowestExtentZeroEntryOfItsUser) {
  const std::string foo = "FOO     TXT";
  DirectoryPtr dir = directory_of({
      make_entry(1, foo, 0, 1),                 // 0: user 1
      make_entry(0, foo, 1, 1),                 // 1: extent 1
      make_entry(0, "FOO     \xd4XT", 0, 1),  // 2: read-only, the first extent 0 of user 0
      make_entry(0, foo, 0, 1),                 // 3: the same name again
      make_entry(0x82, foo, 0, 1),              // 4: user 2 with bit 7 set
  });
  struct SameNameCase {
    std::uint8_t user;
    std::uint8_t first_extension_byte;
    EntryIndex found;
  };
  // Bit 7 is ignored on both sides: a key for user 0x80 finds user 0, and a key for user 2 finds
  // the entry stored as 0x82. Entry 3 is never the answer, because entry 2 has the same name once
  // the bits are masked and comes first.
  const SameNameCase cases[] = {
      {0, 'T', EntryIndex{2}},   {0, 0xD4, EntryIndex{2}}, {0x80, 'T', EntryIndex{2}},
      {1, 'T', EntryIndex{0}},   {2, 'T', EntryIndex{4}},  {0x82, 0xD4, EntryIndex{4}},
      {3, 'T', EntryIndex::None},
  };
  for (const SameNameCase& c : cases) {
    NameKey key{};
    std::copy_n(make_entry(c.user, foo, 0, 1).begin(), NAME_KEY_BYTES, key.begin());
    key[NAME_KEY_EXTENSION] = c.first_extension_byte;
    EXPECT_EQ(dir_find_same_name(dir.get(), key), c.found)
        << "user " << int{c.user} << ", extension byte " << int{c.first_extension_byte};
  }
}

// The plain answers the links are held to, by a look at every entry: an
// entry's next extent is the lowest other entry of the same name (low 7
// bits of all 12 bytes) and the next extent number, and a name's file is
// its lowest extent 0 entry.
EntryIndex lowest_entry_of(const Directory* dir, NameKeyView key, std::int32_t ex) {
  // Going up from entry 0 and returning at the first match is what makes the answer the lowest.
  // `ex` is wider than a byte, so asking for the extent after 255 looks for 256 and finds nothing
  // instead of wrapping to 0.
  for (EntryIndex index{0}; index < EntryIndex{dir->entry_count}; ++index) {
    const DirEntry* entry = dir_entry(dir, index);
    if (entry->ex() == ex && name_equal(entry->key(), key)) return index;
  }
  return EntryIndex::None;
}

// The directory links each extent, and finds each name, through an index
// by name and extent number; on full directories of a few names that
// differ in their users, attribute bits and extent numbers, every link and
// every name's file is the one a look at every entry finds.
TEST(DirectoryLinks, TheIndexFindsWhatALookAtEveryEntryFinds) {
  // The seed is fixed, so a round that fails does so again when the same build is run again.
  std::mt19937 random(26);
  const std::string names[] = {"A", "B", "FOO     TXT", "FOO     TXU"};
  for (std::int32_t round = 0; round < 200; ++round) {
    std::vector<RawEntry> entries;
    for (std::int32_t n = 0; n < DIRECTORY_ENTRIES; ++n) {
      // Three users, four names and four extent numbers give 48 combinations, so a directory with
      // more entries than that must hold duplicates, which is where the lowest entry matters. No
      // user byte can come out as 0xE5, even with bit 7 set below, so every entry is kept and the
      // directory is full.
      RawEntry raw = make_entry(static_cast<std::uint8_t>(random() % 3), names[random() % 4],
                                static_cast<std::int32_t>(random() % 4), 128);
      if (random() % 4 == 0) raw[NAME_KEY_EXTENSION] |= NAME_ATTRIBUTE_BIT;
      if (random() % 8 == 0) raw[DIR_ENTRY_USER] |= NAME_ATTRIBUTE_BIT;
      entries.push_back(raw);
    }
    DirectoryPtr dir = directory_of(entries);
    SCOPED_TRACE("round " + std::to_string(round));
    for (EntryIndex index{0}; index < EntryIndex{dir->entry_count}; ++index) {
      const DirEntry* entry = dir_entry(dir.get(), index);
      // Every entry is tried, not just those that start a file, so links out of the middle of a
      // chain and links that lead nowhere are compared too.
      EXPECT_EQ(dir_next_extent(dir.get(), index), lowest_entry_of(dir.get(), entry->key(), entry->ex() + 1))
          << "entry " << index;
      EXPECT_EQ(dir_find_same_name(dir.get(), entry->key()), lowest_entry_of(dir.get(), entry->key(), 0))
          << "entry " << index;
    }
  }
}

TEST(DirectoryAccessors, BadIndexesAndNullDirectory) {
  DirectoryPtr dir = directory_of({make_entry(0, "A", 0, 16, {5}), make_entry(0, "A", 1, 16, {6})});
  NameKey any;
  name_parse(nullptr, any);
  any[NAME_KEY_DRIVE] = '?';
  // 2 is the first index past the two entries. The extreme values would expose a range check that
  // overflows or tests only one end.
  for (std::int32_t number : {-1, 2, INT32_MIN, INT32_MAX}) {
    const EntryIndex bad{number};
    EXPECT_EQ(dir_entry(dir.get(), bad), nullptr) << bad;
    EXPECT_EQ(dir_next_extent(dir.get(), bad), EntryIndex::None) << bad;
    EXPECT_EQ(dir_file_bytes(dir.get(), bad), 0) << bad;
    EXPECT_EQ(dir_block_list(dir.get(), bad), nullptr) << bad;
  }
  // The two entries are extents of one file, so 1 is already past the last file number although it
  // is a good entry index.
  for (std::int32_t number : {-1, 1, INT32_MIN, INT32_MAX}) {
    const FileNumber bad{number};
    EXPECT_EQ(dir_nth_file(dir.get(), bad), EntryIndex::None) << bad;
    EXPECT_EQ(dir_find_next(dir.get(), search_from(bad), any, nullptr, nullptr), SearchStart::Done) << bad;
  }
  const DirEntry& entry = *dir_entry(dir.get(), EntryIndex{0});
  EXPECT_EQ(entry.block(0), 5);
  // Slots run from 0 to 7. One outside them gives -1, which a stored 16-bit block number can never
  // be.
  EXPECT_EQ(entry.block(-1), -1);
  EXPECT_EQ(entry.block(8), -1);

  EXPECT_EQ(dir_file_count(nullptr), 0);
  EXPECT_EQ(dir_nth_file(nullptr, FileNumber{0}), EntryIndex::None);
  EXPECT_EQ(dir_entry(nullptr, EntryIndex{0}), nullptr);
  EXPECT_EQ(dir_next_extent(nullptr, EntryIndex{0}), EntryIndex::None);
  EXPECT_EQ(dir_file_bytes(nullptr, EntryIndex{0}), 0);
  EXPECT_EQ(dir_block_list(nullptr, EntryIndex{0}), nullptr);
  EXPECT_EQ(dir_find_next(nullptr, SearchStart::FirstFile, any, nullptr, nullptr), SearchStart::Done);
  EXPECT_EQ(dir_find_name(nullptr, any), EntryIndex::None);
  // Null arguments fail through the return value alone. No report is expected, unlike for a full
  // directory, and freeing null has to be harmless.
  EXPECT_EQ(reports_of([] {
              EXPECT_FALSE(dir_add(nullptr, make_entry(0, "A", 0, 1), false));
              EXPECT_FALSE(dir_build_owner_map(nullptr, 256));
              EXPECT_EQ(dir_load(nullptr, false), nullptr);
              dir_free(nullptr);
            }),
            std::vector<ErrorReport>{});
}

// The directory cylinder of a disc: linear track 2 on one side, 4 on two.
std::int32_t directory_track(std::int32_t sides) { return RESERVED_TRACKS * sides; }

// Writes an entry straight into a sector, without the builder's placing of files. `track` is
// linear, counted across both sides, and `slot` runs from 0 to 15, as 512 / 32 = 16 entries fit a
// sector.
void put_entry(discbuilder::DiscBuilder& disc, std::int32_t track, std::int32_t sector, std::int32_t slot,
               const RawEntry& raw) {
  std::span<std::uint8_t, 512> bytes = disc.sector(track, sector);
  std::copy(raw.begin(), raw.end(), bytes.begin() + slot * DIR_ENTRY_BYTES);
}

struct Geometry {
  std::int32_t tracks;
  std::int32_t sides;
  ImageFormat format;
};
// Both disc shapes in both image formats, so the directory is looked for at linear track 2 and at
// 4.
constexpr Geometry GEOMETRIES[] = {{40, 1, ImageFormat::Raw},
                                   {40, 1, ImageFormat::Dsk},
                                   {80, 2, ImageFormat::Raw},
                                   {80, 2, ImageFormat::Dsk}};

TEST(DirectoryLoad, TakesSixtyFourEntriesFromCylinderTwo) {
  for (const Geometry& g : GEOMETRIES) {
    SCOPED_TRACE(std::to_string(g.tracks) + " tracks, " + std::to_string(g.sides) + " sides");
    discbuilder::DiscBuilder disc(g.tracks, g.sides);
    std::int32_t track = directory_track(g.sides);
    put_entry(disc, track, 0, 0, make_entry(0, "FIRST   COM", 0, 16, {9}));
    put_entry(disc, track, 0, 1, make_entry(DELETED, "GONE    TXT", 0, 1, {10}));
    // Sector 3, slot 15 is entry 3 * 16 + 15 = 63, the last one of the directory; sector 4 begins
    // with entry 64.
    put_entry(disc, track, 3, 15, make_entry(1, "LAST    TXT", 0, 1, {11}));
    // Entry 64 and the cylinders around the directory are never read.
    put_entry(disc, track, 4, 0, make_entry(0, "BEYOND  TXT", 0, 1));
    // If an entry from one of these neighbouring tracks were taken in, the count of two live
    // entries below would fail.
    put_entry(disc, track - 1, 0, 2, make_entry(0, "BEFORE  TXT", 0, 1));
    put_entry(disc, track + 1, 0, 2, make_entry(0, "AFTER   TXT", 0, 1));
    discbuilder::ScratchDir scratch;
    std::string path = disc.write(scratch / "disc.img", g.format).string();

    // Started before the image is opened, since the record of the opening is among those expected.
    const testing::RecordLog log;
    const DiscImagePtr image(image_open(path.c_str(), true));
    ASSERT_NE(image, nullptr);
    const DirectoryPtr dir(dir_load(image.get(), false));
    ASSERT_NE(dir, nullptr);
    // The same image again: a directory is loaded from its first cylinder on.
    const DirectoryPtr deleted(dir_load(image.get(), true));
    ASSERT_NE(deleted, nullptr);
    // The image's record, and no warning or report.
    EXPECT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.all<OpenedImage>(), (std::vector<OpenedImage>{{path, g.format, g.tracks, g.sides}}));
    ASSERT_EQ(dir->entry_count, 2);
    EXPECT_EQ(stored_name(dir.get(), EntryIndex{0}), "FIRST   COM");
    EXPECT_EQ(stored_name(dir.get(), EntryIndex{1}), "LAST    TXT");
    EXPECT_EQ(dir_owner_map(*dir)[9], FileNumber{0});
    // LAST belongs to user 1 but is numbered in the same sequence as user 0's files, so it is file
    // 1.
    EXPECT_EQ(dir_owner_map(*dir)[11], FileNumber{1});
    // One owner for each 2048-byte block of the tracks after the system tracks.
    EXPECT_EQ(dir_owner_map(*dir).size(), static_cast<std::size_t>(g.sides * (g.tracks - 2) * 5120 / 2048));

    // Deleted mode: GONE plus the 61 never-used slots, of which only GONE is a file.
    EXPECT_EQ(deleted->entry_count, 62);
    EXPECT_EQ(dir_file_count(deleted.get()), 1);
    EXPECT_EQ(stored_name(deleted.get(), dir_nth_file(deleted.get(), FileNumber{0})), "GONE    TXT");
    EXPECT_EQ(dir_owner_map(*deleted)[10], FileNumber{0});
  }
}

TEST(DirectoryLoad, FilesOfTheBuilderReadBackByBlock) {
  for (const Geometry& g : GEOMETRIES) {
    SCOPED_TRACE(std::to_string(g.tracks) + " tracks, " + std::to_string(g.sides) + " sides");
    discbuilder::DiscBuilder disc(g.tracks, g.sides);
    discbuilder::DiscFile big;
    big.name = "BIG";
    big.extension = "BAS";
    // 20000 bytes need 157 records, more than the 128 of one extent, so the file takes two entries
    // and the block list has to join them.
    big.contents = discbuilder::numbered_bytes(20000, 0);
    disc.add_file(big);
    discbuilder::DiscFile empty;
    empty.name = "EMPTY";
    empty.extension = "TXT";
    empty.user = 1;
    disc.add_file(empty);
    discbuilder::ScratchDir scratch;
    std::string path = disc.write(scratch / "disc.dsk", g.format).string();

    const DiscImagePtr image(image_open(path.c_str(), true));
    ASSERT_NE(image, nullptr);
    DirectoryPtr dir;
    EXPECT_EQ(reports_of([&] { dir.reset(dir_load(image.get(), false)); }), std::vector<ErrorReport>{});
    ASSERT_NE(dir, nullptr);
    ASSERT_EQ(dir_file_count(dir.get()), 2);
    EntryIndex first = dir_nth_file(dir.get(), FileNumber{0});
    BlockListPtr list = dir_block_list(dir.get(), first);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->total_bytes, 20096);  // 157 records
    std::vector<std::uint8_t> read_back;
    // Goes through the file one sector at a time: offset / 2048 picks the block from the list, and
    // block_sector finds the sector inside it. The 20096 bytes take 40 steps, the last at offset
    // 19968 in the tenth block.
    for (std::int32_t offset = 0; offset < list->total_bytes; offset += SECTOR_BYTES) {
      TrackSector where = block_sector(offset, list->blocks[static_cast<std::size_t>(offset / BLOCK_BYTES)]);
      const std::uint8_t* data = image_sector_at(image.get(), where.track, where.sector);
      ASSERT_NE(data, nullptr) << offset;
      read_back.insert(read_back.end(), data, data + SECTOR_BYTES);
    }
    // 40 whole sectors are 20480 bytes, so the filling after the last byte of the file is cut off
    // before comparing.
    read_back.resize(big.contents.size());
    EXPECT_EQ(read_back, big.contents);
    EXPECT_EQ(dir_block_list(dir.get(), dir_nth_file(dir.get(), FileNumber{1})), nullptr);
  }
}

// The live and the deleted entries from one reading of the directory: each
// directory as its own mode loads it, and a sector missing from the
// directory's track is warned of once.
TEST(DirectoryLoad, BothDirectoriesFromOneReading) {
  discbuilder::DiscBuilder disc;
  put_entry(disc, 2, 0, 0, make_entry(0, "FIRST   COM", 0, 16, {9}));
  put_entry(disc, 2, 0, 1, make_entry(DELETED, "GONE    TXT", 0, 1, {10}));
  put_entry(disc, 2, 2, 0, make_entry(DELETED, "LOST    TXT", 0, 1, {11}));
  put_entry(disc, 2, 3, 15, make_entry(1, "LAST    TXT", 0, 1, {12}));
  std::vector<std::uint8_t> bytes = disc.build(ImageFormat::Dsk);
  // The sector is removed after the image is built. Sector 2 holds entries 32 to 47, which then
  // read as never used, so LOST must not turn up among the deleted files.
  discbuilder::dsk_drop_sector(bytes, 2, 2);  // LOST's sector
  const DiscImagePtr image(image_open_buffer(bytes.data(), static_cast<std::int32_t>(bytes.size())));
  ASSERT_NE(image, nullptr);

  const auto entries_of = [](const Directory* dir) {
    std::vector<std::string> entries;
    // The loop ends at the first index without an entry. All 32 bytes are copied, zeros included,
    // so the later comparison covers blocks and record counts as well as names.
    for (EntryIndex index{0}; const DirEntry* entry = dir_entry(dir, index); ++index) {
      entries.emplace_back(entry->bytes.begin(), entry->bytes.end());
    }
    return entries;
  };
  const std::vector<ReaderWarning> one_warning = {{ReaderWarningKind::SectorNotFound, RESERVED_TRACKS, 2}};
  DirectoryPtr live;
  DirectoryPtr deleted;
  {
    const testing::RecordLog log;
    live.reset(dir_load(image.get(), false));
    deleted.reset(dir_load(image.get(), true));
    ASSERT_NE(live, nullptr);
    ASSERT_NE(deleted, nullptr);
    // Each separate load reads the directory track again and warns again, so two loads give two
    // warnings. This is the baseline for the single warning of dir_load_both.
    EXPECT_EQ(log.all<ReaderWarning>().size(), 2U);
  }
  DirectoryPtr both_live;
  DirectoryPtr both_deleted;
  {
    const testing::RecordLog log;
    ASSERT_TRUE(dir_load_both(image.get(), &both_live, &both_deleted));
    EXPECT_EQ(log.all<ReaderWarning>(), one_warning);
  }
  EXPECT_EQ(entries_of(both_live.get()), entries_of(live.get()));
  EXPECT_EQ(entries_of(both_deleted.get()), entries_of(deleted.get()));
  EXPECT_EQ(dir_file_count(both_live.get()), 2);
  EXPECT_EQ(dir_file_count(both_deleted.get()), 1);
  // The data area is the 38 tracks after the two system tracks: 38 * 5120 / 2048 = 95 blocks. It
  // depends on the disc and not on the entries, so both directories have the same count.
  EXPECT_EQ(both_live->data_blocks, 95);
  EXPECT_EQ(both_deleted->data_blocks, 95);
  EXPECT_FALSE(dir_load_both(nullptr, &both_live, &both_deleted));
}

// The directory cylinder is read as the reader reads every cylinder: a
// sector missing from it is warned of as it is looked for, and its entries
// are never-used ones.
TEST(DirectoryLoad, WarnsOfEachDirectorySectorTheImageLacks) {
  discbuilder::DiscBuilder disc(40, 1);
  put_entry(disc, 2, 0, 0, make_entry(0, "FIRST   COM", 0, 16, {9}));
  put_entry(disc, 2, 1, 0, make_entry(0, "SECOND  COM", 0, 16, {10}));
  std::vector<std::uint8_t> bytes = disc.build(ImageFormat::Dsk);
  // Sector id 1 of linear track 2 becomes id 0x41: the list no longer has id 1.
  const std::size_t track_info = 256 + 2 * (256 + 5120);
  // The list of sectors starts 24 bytes into the track's information block, with 8 bytes for each
  // sector and the id in the third. For track 2 this is 11008 + 24 + 8 + 2 = 11034. The sector's
  // data stays in the image; only its id no longer matches.
  bytes[track_info + 24 + 8 * 1 + 2] = 0x41;
  const DiscImagePtr image(image_open_buffer(bytes.data(), static_cast<std::int32_t>(bytes.size())));
  ASSERT_NE(image, nullptr);
  const testing::RecordLog log;
  const DirectoryPtr dir(dir_load(image.get(), false));
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(log.all<ReaderWarning>(),
            (std::vector<ReaderWarning>{{ReaderWarningKind::SectorNotFound, RESERVED_TRACKS, 1}}));
  // The load succeeds in spite of the missing sector. SECOND was in it and is gone, while FIRST in
  // sector 0 is still found.
  ASSERT_EQ(dir_file_count(dir.get()), 1);
  EXPECT_EQ(stored_name(dir.get(), EntryIndex{0}), "FIRST   COM");
}

}  // namespace
}  // namespace korlix
