#include "discbuilder/disc_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "discbuilder/dsk_damage.h"
#include "discbuilder/host_files.h"
#include "tests/support/stamped_disc.h"

namespace korlix::testing {

using namespace korlix::discbuilder;
namespace {

using Bytes = std::vector<std::uint8_t>;
using Entry = std::array<std::uint8_t, 32>;

constexpr std::size_t TRACK_BYTES = 5120;
constexpr std::size_t DSK_TRACK_BYTES = 256 + TRACK_BYTES;

// The 512 bytes of a linear track's sector in a RAW image.
Bytes raw_sector(const Bytes& raw, std::int32_t track, std::int32_t sector) {
  const auto first = raw.begin() + static_cast<std::ptrdiff_t>(track * TRACK_BYTES + sector * 512);
  return Bytes(first, first + 512);
}

Entry raw_entry(const Bytes& raw, std::int32_t directory_track, std::int32_t slot) {
  Entry entry{};
  const auto first =
      raw.begin() + static_cast<std::ptrdiff_t>(directory_track * TRACK_BYTES + static_cast<std::size_t>(slot) * 32);
  std::copy(first, first + 32, entry.begin());
  return entry;
}

// An entry written out byte by byte, to compare with what the builder laid.
Entry expected_entry(std::uint8_t user, const char (&name_and_extension)[12], std::uint8_t ex, std::uint8_t rc,
                     std::vector<std::uint16_t> blocks) {
  Entry entry{};
  entry[0] = user;
  for (int i = 0; i < 11; ++i) entry[1 + i] = static_cast<std::uint8_t>(name_and_extension[i]);
  entry[12] = ex;
  entry[15] = rc;
  for (std::size_t slot = 0; slot < blocks.size(); ++slot) {
    entry[16 + 2 * slot] = static_cast<std::uint8_t>(blocks[slot] & 0xFF);
    entry[17 + 2 * slot] = static_cast<std::uint8_t>(blocks[slot] >> 8);
  }
  return entry;
}

// A block's bytes, different in each of its sectors and from block to block.
Bytes block_pattern(std::int32_t block) { return numbered_bytes(2048, static_cast<std::uint8_t>(block)); }

struct PlacementCase {
  std::int32_t tracks;
  std::int32_t sides;
  std::int32_t block;
  std::int32_t offset;  // in the block
  std::int32_t track;   // linear track that must hold it
  std::int32_t sector;
};

// Four sectors to a block, ten to a linear track, the data area after two
// linear tracks: the same numbers on one side and on two, since a block
// counts linear tracks, not cylinders.
TEST(DiscBuilderLayout, BlockBytesLandInTheirLinearSector) {
  const PlacementCase cases[] = {
      {40, 1, 1, 0, 2, 4},       {40, 1, 2, 1024, 3, 0},   {40, 1, 7, 600, 4, 9},
      {40, 1, 94, 1536, 39, 9},  {40, 2, 2, 1024, 3, 0},   {40, 2, 7, 600, 4, 9},
      {80, 2, 100, 512, 42, 1},  {80, 2, 394, 1536, 159, 9},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tracks << "x" << c.sides << " block " << c.block << " offset " << c.offset);
    DiscBuilder disc(c.tracks, c.sides);
    const Bytes block = block_pattern(c.block);
    disc.write_block(c.block, block);
    const Bytes raw = disc.build(ImageFormat::Raw);
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(disc.linear_tracks()) * TRACK_BYTES);
    const std::size_t piece = static_cast<std::size_t>(c.offset / 512) * 512;
    EXPECT_EQ(raw_sector(raw, c.track, c.sector), Bytes(block.begin() + static_cast<std::ptrdiff_t>(piece),
                                                        block.begin() + static_cast<std::ptrdiff_t>(piece + 512)));
    // Everything else on the disc stays blank.
    const auto written = std::count_if(raw.begin(), raw.end(), [](std::uint8_t b) { return b != 0xE5; });
    EXPECT_LE(written, 2048);
  }
}

TEST(DiscBuilderLayout, BlockBeyondTheDiscIsDroppedWithoutHarm) {
  DiscBuilder disc(40, 1);
  disc.write_block(95, block_pattern(95));  // first block past track 39
  disc.write_block(-1, block_pattern(1));
  const Bytes raw = disc.build(ImageFormat::Raw);
  EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](std::uint8_t b) { return b == 0xE5; }));
  EXPECT_THROW(disc.sector(40, 0), std::out_of_range);
  EXPECT_THROW(disc.sector(0, 10), std::out_of_range);
}

struct TwoExtentCase {
  std::int32_t sides;
  std::int32_t directory_track;
  std::vector<std::int32_t> directory_blocks;
  std::vector<std::uint16_t> first_extent_blocks;
  std::vector<std::uint16_t> second_extent_blocks;
};

// A 20 KiB file takes a full extent (128 records, eight blocks) and a
// second of 32 records; the directory sits on cylinder 2 side 0 and its
// blocks are never handed to the file.
TEST(DiscBuilderDirectory, TwoExtentFileEntriesAndDirectoryPlace) {
  const TwoExtentCase cases[] = {
      {1, 2, {0}, {1, 2, 3, 4, 5, 6, 7, 8}, {9, 10}},
      {2, 4, {5}, {1, 2, 3, 4, 6, 7, 8, 9}, {10, 11}},
  };
  for (const TwoExtentCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sides << " side(s)");
    DiscBuilder disc(40, c.sides);
    EXPECT_EQ(disc.directory_blocks(), c.directory_blocks);
    EXPECT_EQ(disc.directory_track(), c.directory_track);
    DiscFile file;
    file.name = "STARS";
    file.extension = "BAS";
    file.user = 3;
    file.read_only = true;
    file.contents = Bytes(20480, 0x42);
    const std::vector<std::int32_t> used = disc.add_file(file);
    EXPECT_EQ(used.size(), 10u);
    EXPECT_EQ(disc.next_free_slot(), 2);

    const Bytes raw = disc.build(ImageFormat::Raw);
    EXPECT_EQ(raw_entry(raw, c.directory_track, 0),
              expected_entry(3, "STARS   \xC2" "AS", 0, 128, c.first_extent_blocks));
    EXPECT_EQ(raw_entry(raw, c.directory_track, 1),
              expected_entry(3, "STARS   \xC2" "AS", 1, 32, c.second_extent_blocks));
    const Entry unused = [] {
      Entry e{};
      e.fill(0xE5);
      return e;
    }();
    EXPECT_EQ(raw_entry(raw, c.directory_track, 2), unused);
    EXPECT_EQ(raw_entry(raw, c.directory_track, 63), unused);
    EXPECT_EQ(disc.entry(1), raw_entry(raw, c.directory_track, 1));
  }
}

TEST(DiscBuilderDirectory, EmptyDeletedAndDeliberatelyBrokenEntries) {
  DiscBuilder disc(40, 1);
  DiscFile empty;
  empty.name = "EMPTY";
  empty.extension = "DAT";
  EXPECT_TRUE(disc.add_file(empty).empty());

  DiscFile old;
  old.name = "OLD";
  old.extension = "TXT";
  old.deleted = true;
  old.contents = Bytes(300, 0x41);
  EXPECT_EQ(disc.add_file(old), (std::vector<std::int32_t>{1}));

  // A hand-made entry in slot 5: add_file goes on after it.
  disc.set_entry(5, expected_entry(0, "HAND    TXT", 0, 1, {2}));
  DiscFile broken;
  broken.name = "BROKEN";
  broken.records = 200;  // more than one extent claims, over two given blocks
  broken.blocks = {300, 0x1002A};
  broken.contents = Bytes(10, 0x55);
  EXPECT_EQ(disc.add_file(broken), (std::vector<std::int32_t>{300, 42}));

  EXPECT_EQ(disc.entry(0), expected_entry(0, "EMPTY   DAT", 0, 0, {}));
  EXPECT_EQ(disc.entry(1), expected_entry(0xE5, "OLD     TXT", 0, 3, {1}));
  EXPECT_EQ(disc.entry(6), expected_entry(0, "BROKEN     ", 0, 128, {300, 42}));
  EXPECT_EQ(disc.entry(7), expected_entry(0, "BROKEN     ", 1, 72, {}));
  EXPECT_EQ(disc.next_free_slot(), 8);
  // The deleted file's data is on the disc, padded to its last record.
  EXPECT_EQ(disc.sector(2, 4)[299], 0x41);
  EXPECT_EQ(disc.sector(2, 4)[300], 0xE5);

  // Names are bytes: every value is stored as given.
  DiscFile odd_name;
  odd_name.name = std::string("\0\x1B]0;\x07\xFF", 7);
  odd_name.extension = "\r\x9B\x7F";
  disc.add_file(odd_name);
  EXPECT_EQ(disc.entry(8), expected_entry(0, "\0\x1B]0;\x07\xFF \r\x9B\x7F", 0, 0, {}));

  DiscFile long_name;
  long_name.name = "TOOLONGNAME";
  EXPECT_THROW(disc.add_file(long_name), std::invalid_argument);
  EXPECT_EQ(disc.next_free_slot(), 9);
}

// Allocation goes upward from block 1, around the directory, past blocks a
// deleted file still holds, and refuses what does not fit without touching
// the disc.
TEST(DiscBuilderAllocation, SkipsDirectoryAndRefusesWhenFull) {
  for (std::int32_t sides : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << sides << " side(s)");
    DiscBuilder disc(40, sides);
    const std::int32_t blocks = (40 * sides - 2) * 10 / 4;
    EXPECT_EQ(disc.block_count(), blocks);
    const std::int32_t reserved = sides == 1 ? 1 : 2;  // block 0, and block 5 on two sides
    EXPECT_EQ(disc.free_block_count(), blocks - reserved);

    DiscFile gone;
    gone.name = "GONE";
    gone.deleted = true;
    gone.contents = Bytes(2048, 1);
    const std::vector<std::int32_t> gone_blocks = disc.add_file(gone);
    EXPECT_EQ(gone_blocks, (std::vector<std::int32_t>{1}));

    DiscFile big;
    big.name = "BIG";
    big.contents = Bytes(static_cast<std::size_t>(disc.free_block_count()) * 2048, 2);
    const std::vector<std::int32_t> used = disc.add_file(big);
    ASSERT_EQ(static_cast<std::int32_t>(used.size()), blocks - reserved - 1);
    EXPECT_EQ(used.front(), 2);
    EXPECT_EQ(used.back(), blocks - 1);
    EXPECT_TRUE(std::is_sorted(used.begin(), used.end()));
    for (std::int32_t directory_block : disc.directory_blocks()) {
      EXPECT_EQ(std::count(used.begin(), used.end(), directory_block), 0);
    }
    EXPECT_EQ(disc.free_block_count(), 0);

    const std::int32_t slot = disc.next_free_slot();
    const Bytes before = disc.build(ImageFormat::Raw);
    DiscFile one_more;
    one_more.name = "MORE";
    one_more.contents = {1};
    EXPECT_THROW(disc.add_file(one_more), std::runtime_error);
    EXPECT_EQ(disc.next_free_slot(), slot);
    EXPECT_EQ(disc.build(ImageFormat::Raw), before);
  }
}

TEST(DiscBuilderAllocation, RefusesWhenTheDirectoryIsFull) {
  DiscBuilder disc(40, 1);
  DiscFile small;
  small.name = "F";
  for (int i = 0; i < 64; ++i) disc.add_file(small);
  EXPECT_THROW(disc.add_file(small), std::runtime_error);
  EXPECT_EQ(disc.next_free_slot(), 64);
}
// The tests' files are made of these bytes: a sector read from the wrong
// place, of the same file or of another, must not pass for the right one.
TEST(DiscBuilderContents, NumberedBytesShowAMisplacedSector) {
  constexpr std::size_t SECTORS = 400;  // more than the largest file of a test
  const std::uint8_t seeds[] = {0, 1, 7, 17, 250};
  std::set<Bytes> sectors;
  for (const std::uint8_t seed : seeds) {
    const Bytes bytes = numbered_bytes(SECTORS * 512, seed);
    for (auto at = bytes.begin(); at != bytes.end(); at += 512) sectors.insert(Bytes(at, at + 512));
  }
  EXPECT_EQ(sectors.size(), std::size(seeds) * SECTORS);
  const Bytes first = numbered_bytes(60000, 3);
  const Bytes second = numbered_bytes(60000, 4);
  for (std::size_t i = 0; i + 1 < first.size(); ++i) {
    ASSERT_NE(first[i], first[i + 1]) << i;
    ASSERT_NE(first[i], second[i]) << i;
  }
}

TEST(DiscBuilderImage, RawAndDskCarryTheSameSectors) {
  const std::pair<std::int32_t, std::int32_t> geometries[] = {{40, 1}, {80, 2}};
  for (const auto& [tracks, sides] : geometries) {
    SCOPED_TRACE(::testing::Message() << tracks << "x" << sides);
    const DiscBuilder disc = stamped_disc(tracks, sides);
    const Bytes raw = disc.build(ImageFormat::Raw);
    const Bytes dsk = disc.build(ImageFormat::Dsk);
    const auto linear = static_cast<std::size_t>(tracks * sides);
    ASSERT_EQ(raw.size(), linear * TRACK_BYTES);
    ASSERT_EQ(dsk.size(), 256 + linear * DSK_TRACK_BYTES);
    EXPECT_EQ(dsk[48], tracks);
    EXPECT_EQ(dsk[49], sides);
    for (std::size_t t = 0; t < linear; ++t) {
      const auto raw_track = raw.begin() + static_cast<std::ptrdiff_t>(t * TRACK_BYTES);
      const std::size_t dsk_track = dsk_track_offset(dsk, static_cast<std::int32_t>(t));
      ASSERT_EQ(dsk_track, 256 + t * DSK_TRACK_BYTES);
      EXPECT_TRUE(std::equal(raw_track, raw_track + TRACK_BYTES,
                             dsk.begin() + static_cast<std::ptrdiff_t>(dsk_track + 256)))
          << "linear track " << t;
      EXPECT_EQ(raw_track[512 * 9], static_cast<std::uint8_t>(t));
      EXPECT_EQ(raw_track[512 * 9 + 1], 9);
    }
    // write() makes the same file as build().
    const ScratchDir scratch;
    EXPECT_EQ(read_bytes(disc.write(scratch / "disc.dsk", ImageFormat::Dsk)), dsk);
  }
}

}  // namespace
}  // namespace korlix::testing
